/*
 * Shows the GPS track on a map page. checkedFrame hands each GPS frame's decoded telemetry to
 * m_track. A 100 ms timer, running only while the page is visible, syncs the MapView with the
 * track, places the craft, steps following and rewrites the info panel. MapTiles supplies the
 * imagery: setSource opens a source through it and records the index and path, which saveSettings
 * writes to the INI file in the data folder and loadSettings reads back in the constructor. File
 * and folder choices go through m_chooser, so the dialogs can be replaced.
 */
#include "MapPage.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "IniFile.h"
#include "LinkServices.h"
#include "MapTiles.h"
#include "MapView.h"
#include "NumberFormat.h"
#include "TrackExport.h"
#include "UiMessages.h"

namespace {

constexpr const char* kSection = "MAP";
// Zoom used when the view is first centred on the craft, when no saved zoom exists, and when a
// map's extent gives no span.
constexpr double kStartZoom = 17;

// Eight names run clockwise from north in 45° steps; adding 22.5 centres each sector on its
// direction. Bearing 100 gives floor(122.5 / 45) = 2, east; bearing 350 gives floor(372.5 / 45) =
// 8, and % 8 wraps it to 0, north.
QString compassPoint(double bearing) {
  static const char* const names[] = {"北", "东北", "东", "东南", "南", "西南", "西", "西北"};
  return QString::fromUtf8(names[int(std::floor((bearing + 22.5) / 45.0)) % 8]);
}

// Switches to kilometres with two decimals at 1000 m and above; below that, metres with one
// decimal, so 999 stays in metres.
QString distanceText(double m) {
  if (m >= 1000) return QString::fromStdString(orv::formatFixed(m / 1000, 2)) + " km";
  return QString::fromStdString(orv::formatFixed(m, 1)) + " m";
}

// The track's 3-D and 2-D constants get names, status 0 reads "NO", and any other status shows as
// its raw number.
QString fixText(uint32_t sta) {
  if (sta == orv::GpsTrack::kFix3d) return QStringLiteral("3D-FIX");
  if (sta == orv::GpsTrack::kFix2d) return QStringLiteral("2D-FIX");
  return sta == 0 ? QStringLiteral("NO") : QString::number(sta);
}

// Every toolbar button is text-only with a 64-pixel minimum width, and its object name is set from
// name.
QToolButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumWidth(64);
  return b;
}

}  // namespace

MapPage::MapPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_map");
  // A newly opened link only re-arms home, while a restarted receive also empties the track.
  connect(&host.events(), &PageEvents::linkOpened, this, &MapPage::linkOpened);
  connect(&host.events(), &PageEvents::receiveRestarted, this, &MapPage::restartTrack);
  // The tile source is created before the view, because the view is built on a reference to it.
  m_tiles = new MapTiles(this);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->setSpacing(4);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(6);
  btn_map_follow = button(this, "btn_map_follow", QStringLiteral("跟随"));
  btn_map_follow->setCheckable(true);
  btn_map_follow->setChecked(true);
  btn_map_follow->setToolTip(QStringLiteral("地图跟随飞机，飞机始终在视野中"));
  btn_map_fit = button(this, "btn_map_fit", QStringLiteral("全部"));
  btn_map_fit->setToolTip(QStringLiteral("显示整条轨迹和家点"));
  btn_map_clear = button(this, "btn_map_clear", QStringLiteral("清除"));
  btn_map_clear->setToolTip(QStringLiteral("清除轨迹（家点保留）"));
  btn_map_home = button(this, "btn_map_home", QStringLiteral("设为家点"));
  btn_map_home->setToolTip(QStringLiteral("把飞机当前的位置设为家点"));
  btn_map_export = button(this, "btn_map_export", QStringLiteral("导出轨迹"));
  btn_map_export->setToolTip(QStringLiteral("把轨迹写成GPX 1.1或KML文件"));
  cbb_map_source = new QComboBox(this);
  cbb_map_source->setObjectName("cbb_map_source");
  cbb_map_source->addItems({QStringLiteral("网格（无地图）"), QStringLiteral("MBTiles文件..."),
                            QStringLiteral("瓦片文件夹...")});
  cbb_map_source->setToolTip(QStringLiteral("离线地图：MBTiles文件或z/x/y.png瓦片文件夹"));
  lbl_map_source = new QLabel(this);
  lbl_map_source->setObjectName("lbl_map_source");
  lbl_map_source->setTextInteractionFlags(Qt::TextSelectableByMouse);
  for (QWidget* w : std::initializer_list<QWidget*>{btn_map_follow, btn_map_fit, btn_map_clear,
                                                    btn_map_home, btn_map_export})
    bar->addWidget(w);
  bar->addSpacing(12);
  bar->addWidget(new QLabel(QStringLiteral("地图："), this));
  bar->addWidget(cbb_map_source);
  bar->addWidget(lbl_map_source, 1);
  lay->addLayout(bar);

  pnl_map_view = new MapView(m_track, *m_tiles, this);
  lay->addWidget(pnl_map_view, 1);
  // The info label is a child of the view rather than of the layout, so it floats over the map's
  // top-left corner.
  lbl_map_info = new QLabel(pnl_map_view);
  lbl_map_info->setObjectName("lbl_map_info");
  lbl_map_info->setStyleSheet(QStringLiteral(
      "QLabel { background: rgba(255,255,255,215); border: 1px solid #999; border-radius: 3px;"
      " padding: 4px 6px; color: #202020; }"));
  lbl_map_info->move(8, 8);

  tmr_map.setObjectName("tmr_map");
  tmr_map.setInterval(kRefreshMs);
  connect(&tmr_map, &QTimer::timeout, this, &MapPage::tmr_mapTimer);
  connect(btn_map_follow, &QToolButton::toggled, pnl_map_view, &MapView::setFollow);
  // Panning or zooming by hand ends following. The button is unchecked with its signals blocked,
  // so toggled is not emitted and setFollow is not sent back to the view that raised userMoved.
  connect(pnl_map_view, &MapView::userMoved, this, [this] {
    const QSignalBlocker block(btn_map_follow);
    btn_map_follow->setChecked(false);
  });
  connect(btn_map_fit, &QToolButton::clicked, this, &MapPage::btn_map_fitClick);
  connect(btn_map_clear, &QToolButton::clicked, this, &MapPage::btn_map_clearClick);
  connect(btn_map_home, &QToolButton::clicked, this, &MapPage::btn_map_homeClick);
  connect(btn_map_export, &QToolButton::clicked, this, &MapPage::btn_map_exportClick);
  // activated is emitted only for a choice made by the user, so the setCurrentIndex calls in
  // setSource and loadSettings do not re-enter this slot.
  connect(cbb_map_source, qOverload<int>(&QComboBox::activated), this,
          &MapPage::cbb_map_sourceChange);

  // Kind selects the dialog: an open-file dialog for MBTiles, a folder dialog for tile folders,
  // and otherwise (−1, export) a save dialog. The save dialog proposes ORV_TRACK_ plus the current
  // time as yyyyMMdd-HHmmss with .gpx in the data folder. A cancelled dialog returns an empty
  // string, which callers treat as no choice.
  m_chooser = [this](int kind) {
    if (kind == SourceMbTiles)
      return QFileDialog::getOpenFileName(this, QStringLiteral("选择MBTiles地图文件"), QString(),
                                          QStringLiteral("MBTiles (*.mbtiles);;所有文件 (*)"));
    if (kind == SourceFolder)
      return QFileDialog::getExistingDirectory(this, QStringLiteral("选择瓦片文件夹（z/x/y.png）"));
    const QString name = m_host.state().PROGRAM_DATA_FILE + QStringLiteral("ORV_TRACK_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral(".gpx");
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出轨迹"), name,
                                        QStringLiteral("GPX 1.1 (*.gpx);;KML (*.kml)"));
  };
  // Settings are read only after every widget exists, since loadSettings sets the follow button,
  // the view and the source box. updatePanel then fills the label before the first tick.
  loadSettings();
  updatePanel();
}

MapPage::~MapPage() { tmr_map.stop(); }

QString MapPage::settingsFile() const {
  return m_host.state().PROGRAM_DATA_FILE + QLatin1String(kSettingsFile);
}

// The view is placed only when a Zoom key was saved. Then Lat and Lon centre it, and m_viewPlaced
// stops the first fix from recentring it.
void MapPage::loadSettings() {
  const orv::IniFile ini(QFile::encodeName(settingsFile()).toStdString());
  const int source = ini.readInteger(kSection, "Source", SourceGrid);
  const QString path = QString::fromStdString(ini.readString(kSection, "Path", ""));
  btn_map_follow->setChecked(ini.readBool(kSection, "Follow", true));
  if (ini.hasKey(kSection, "Zoom")) {
    const double lat = ini.readFloat(kSection, "Lat", 0), lon = ini.readFloat(kSection, "Lon", 0);
    pnl_map_view->setView(orv::map::project({lat, lon}),
                          ini.readFloat(kSection, "Zoom", kStartZoom));
    m_viewPlaced = true;
  }
  // The source index and path are kept only if the map opens. Otherwise m_sourceIndex stays at the
  // grid and the error only goes to the log, with no message box at start-up.
  if (source != SourceGrid && !path.isEmpty()) {
    // A map that has gone since (a card taken out) leaves the grid and a line in the log.
    QString error;
    if (m_tiles->open(source == SourceMbTiles ? MapTiles::Kind::MbTiles : MapTiles::Kind::Folder,
                      path, &error)) {
      m_sourceIndex = source;
      m_sourcePath = path;
    } else {
      AddLog(QStringLiteral("地图：") + error);
    }
  }
  // The box shows the source actually opened, which can differ from the saved one.
  cbb_map_source->setCurrentIndex(m_sourceIndex);
  showSourceLabel();
}

bool MapPage::saveSettings() {
  orv::IniFile ini(QFile::encodeName(settingsFile()).toStdString());
  const orv::map::LatLon c = orv::map::unproject(pnl_map_view->center());
  ini.writeInteger(kSection, "Source", m_sourceIndex);
  ini.writeString(kSection, "Path", m_sourcePath.toStdString());
  ini.writeString(kSection, "Lat", orv::formatFixed(c.lat, 8));
  // Longitude is brought into −180 … 180 before saving: 370 gives 370 − 360 · round(1.028) = 10.
  ini.writeString(kSection, "Lon", orv::formatFixed(c.lon - 360.0 * std::round(c.lon / 360.0), 8));
  ini.writeString(kSection, "Zoom", orv::formatFixed(pnl_map_view->zoom(), 2));
  ini.writeBool(kSection, "Follow", btn_map_follow->isChecked());
  std::string error;
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("无法保存地图设置“%1”：%2")
               .arg(settingsFile(), QString::fromStdString(error)));
    return false;
  }
  return true;
}

// canClose is never touched, so closing goes ahead even when the save fails; a failure only leaves
// a log line.
void MapPage::FormCloseQuery(QObject*, bool&) { saveSettings(); }

void MapPage::showSourceLabel() {
  if (m_sourceIndex == SourceGrid) {
    lbl_map_source->setText(QStringLiteral("无地图，显示公制网格"));
    return;
  }
  // The tile source's levels are gathered in ascending order, so front and back give the lowest
  // and highest level; without levels both read 0.
  const auto& lv = m_tiles->levels();
  lbl_map_source->setText(QStringLiteral("%1（级别 %2–%3）")
                              .arg(QDir::toNativeSeparators(m_sourcePath))
                              .arg(lv.empty() ? 0 : lv.front())
                              .arg(lv.empty() ? 0 : lv.back()));
}

// Any index other than MBTiles or folder maps to Kind::None, which closes the map and always
// succeeds. On failure the log and a warning box report it, and the box returns to the source
// still open.
bool MapPage::setSource(int index, const QString& path) {
  QString error;
  const MapTiles::Kind kind = index == SourceMbTiles  ? MapTiles::Kind::MbTiles
                              : index == SourceFolder ? MapTiles::Kind::Folder
                                                      : MapTiles::Kind::None;
  if (!m_tiles->open(kind, path, &error)) {
    AddLog(QStringLiteral("地图：") + error);
    showMessage(this, MessageKind::Warning, error);
    cbb_map_source->setCurrentIndex(m_sourceIndex);
    return false;
  }
  m_sourceIndex = kind == MapTiles::Kind::None ? SourceGrid : index;
  // The grid keeps no path, so a later start does not try to reopen an old file or folder.
  m_sourcePath = kind == MapTiles::Kind::None ? QString() : path;
  cbb_map_source->setCurrentIndex(m_sourceIndex);
  showSourceLabel();
  // A new map with nothing flown yet: show where the map is.
  const MapTiles::Bounds b = m_tiles->bounds();
  if (b.valid && m_track.empty()) {
    const orv::map::World nw = orv::map::project({b.north, b.west});
    const orv::map::World se = orv::map::project({b.south, b.east});
    const double span = std::max(se.x - nw.x, se.y - nw.y);
    // The zoom at which the map's extent fills the smaller side of the view: with a smaller side
    // of 512 px, a span of 0.001 and a kTileSize of 256, this is log2(512 / 0.256) ≈ 10.97. The
    // result is capped at 19 below.
    const double zoom = span > 0
                            ? std::log2(std::min(pnl_map_view->width(), pnl_map_view->height()) /
                                        (span * orv::map::kTileSize))
                            : kStartZoom;
    pnl_map_view->setView({(nw.x + se.x) / 2, (nw.y + se.y) / 2}, std::min(zoom, 19.0));
    m_viewPlaced = true;
  }
  // A new source is saved at once, not only on close.
  saveSettings();
  pnl_map_view->update();
  return true;
}

void MapPage::cbb_map_sourceChange(int index) {
  if (index == SourceGrid) {
    setSource(SourceGrid, QString());
    return;
  }
  // Choosing a map kind asks for its file or folder. An empty path (cancelled, or no chooser) puts
  // the box back to the open source and changes nothing.
  const QString path = m_chooser ? m_chooser(index) : QString();
  if (path.isEmpty()) {
    cbb_map_source->setCurrentIndex(m_sourceIndex);
    return;
  }
  setSource(index, path);
}

void MapPage::checkedFrame(const uint8_t* frame, size_t len, int64_t timeUs) {
  // Frames shorter than 5 bytes, or with other values at offsets 2 and 3, are ignored. The point
  // itself comes from host state rather than from the frame bytes, so tele must already hold this
  // frame's values.
  if (len < 5 || frame[2] != 0x04 || frame[3] < 22) return;
  const orv::Telemetry& t = m_host.state().tele;
  m_track.add(t.Gps_Data, t.ANGLE_Z, timeUs);
}

void MapPage::linkOpened() { m_track.rearmHome(); }

// Clearing and then re-arming lets a replayed flight take its own home instead of the previous
// one.
void MapPage::restartTrack() {
  m_track.clear();
  m_track.rearmHome();
}

// The craft is drawn at the last track point, with its heading from the current telemetry. If
// neither saved settings nor a new map placed the view, the first point centres it once at
// kStartZoom.
void MapPage::tmr_mapTimer() {
  pnl_map_view->syncTrack();
  const orv::Telemetry& t = m_host.state().tele;
  if (!m_track.empty()) {
    const orv::TrackPoint& last = m_track.points().back();
    pnl_map_view->setCraft(true, {last.lat, last.lon}, t.ANGLE_Z);
    if (!m_viewPlaced) {
      pnl_map_view->setView(orv::map::project({last.lat, last.lon}), kStartZoom);
      m_viewPlaced = true;
    }
  } else {
    pnl_map_view->setCraft(false, {}, 0);
  }
  pnl_map_view->followStep();
  updatePanel();
}

// There are three home states. With a home and a point, the panel shows the distance and bearing
// from the latest point to home. With a home but no point, it says there is no fix. Otherwise it
// says no home is set.
void MapPage::updatePanel() {
  const orv::T_Gps_Data& g = m_host.state().tele.Gps_Data;
  QString home = QStringLiteral("距家：—（未设家点）");
  if (m_track.hasHome() && !m_track.empty()) {
    const orv::TrackPoint& last = m_track.points().back();
    const orv::map::LatLon here{last.lat, last.lon};
    const double d = orv::map::distanceMetres(here, m_track.home());
    const double b = orv::map::bearingDegrees(here, m_track.home());
    home =
        QStringLiteral("距家：%1　方位：%2°（%3）")
            .arg(distanceText(d), QString::fromStdString(orv::formatFixed(b, 0)), compassPoint(b));
  } else if (m_track.hasHome()) {
    home = QStringLiteral("距家：—（没有定位）");
  }
  const QString text =
      QStringLiteral("定位：%1　卫星：%2\n%3\n地速：%4 m/s\n高度：%5 m（GPS）\n轨迹：%6 点")
          .arg(fixText(g.Sta))
          .arg(g.Svn)
          .arg(home, QString::fromStdString(orv::formatFixed(g.Spd, 1)),
               QString::fromStdString(orv::formatFixed(g.Alt, 1)))
          .arg(m_track.points().size());
  // The label is set and resized only when its text changed, so an unchanged panel causes no
  // relayout on each tick.
  if (lbl_map_info->text() != text) {
    lbl_map_info->setText(text);
    lbl_map_info->adjustSize();
  }
}

// The button is unchecked with its signals blocked, and following is turned off in the view
// directly. Both therefore stop following before fitAll.
void MapPage::btn_map_fitClick() {
  {
    const QSignalBlocker block(btn_map_follow);
    btn_map_follow->setChecked(false);
  }
  pnl_map_view->setFollow(false);
  pnl_map_view->fitAll();
}

// syncTrack and updatePanel run at once, so the map and the point count empty without waiting for
// the next tick.
void MapPage::btn_map_clearClick() {
  m_track.clear();
  pnl_map_view->syncTrack();
  updatePanel();
}

// Home becomes the latest track point with its altitude. Without a point, this only logs.
void MapPage::btn_map_homeClick() {
  if (m_track.empty()) {
    AddLog(QStringLiteral("地图：还没有定位，不能设家点"));
    return;
  }
  const orv::TrackPoint& last = m_track.points().back();
  m_track.setHome({last.lat, last.lon}, last.alt);
  pnl_map_view->update();
  updatePanel();
}

void MapPage::btn_map_exportClick() {
  if (m_track.empty()) {
    showMessage(this, MessageKind::Information, QStringLiteral("轨迹是空的，没有可导出的点"));
    return;
  }
  // The format follows the chosen file's name. The track name written into the file is the file
  // name without its last extension, and the path is encoded for the file system for the
  // std::string writer.
  const QString path = m_chooser ? m_chooser(-1) : QString();
  if (path.isEmpty()) return;
  const std::string file = QFile::encodeName(path).toStdString();
  const orv::TrackFormat format = orv::trackFormatFor(file);
  const std::string name = QFileInfo(path).completeBaseName().toStdString();
  std::string error;
  if (!orv::writeTrackFile(file, m_track.points(), format, name, &error)) {
    const QString text = QStringLiteral("导出轨迹失败：") + QString::fromStdString(error);
    AddLog(text);
    showMessage(this, MessageKind::Error, text);
    return;
  }
  AddLog(
      QStringLiteral("轨迹已导出（%1 点，%2）：%3")
          .arg(m_track.points().size())
          .arg(format == orv::TrackFormat::Kml ? QStringLiteral("KML") : QStringLiteral("GPX 1.1"))
          .arg(QDir::toNativeSeparators(path)));
}

// One refresh runs at once so a newly shown page is current immediately; then the timer takes over
// until hideEvent stops it.
void MapPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  tmr_mapTimer();
  tmr_map.start();
}

void MapPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  tmr_map.stop();
}
