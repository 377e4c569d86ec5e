/*
 * Builds the flight-status page: a splitter with a 3-D model scene and a dark side panel holding
 * an attitude indicator and an altitude scale, a warning banner, and a fixed-height bottom strip
 * of state, receiver, motor, sensor and GPS groups. A 50 ms precise timer copies the host's
 * telemetry into these widgets, but only while the host's active tab caption matches this page.
 * Behind another page the timer stops itself, and showEvent restarts it. The event filter sizes
 * the indicator and the scale when the side panels resize, and turns double clicks on three sensor
 * captions into calibration requests through the host's events object.
 */
#include "InstrumentPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>

#include "AttitudeIndicator.h"
#include "GradientBar.h"
#include "InstrumentMath.h"
#include "InstrumentScene.h"
#include "NumberFormat.h"
#include "NumericEdit.h"
#include "SlidingScale.h"

namespace {

// Must equal the caption the host reports for this page's tab, or tim_uiTimer never updates
// anything.
const QString kActiveCaption = QStringLiteral("飞控状态");
constexpr int kSidePanelWidth = 448;
constexpr int kAltPanelWidth = 64;
constexpr int kBottomHeight = 217;
constexpr int kRowHeight = 17;
// Sky colour of the attitude indicator while disarmed; armed, it takes the application's highlight
// colour.
const QColor kDisarmedSky(180, 128, 255);

QLabel* plainLabel(QWidget* parent, const QString& text, bool bold = false) {
  auto* l = new QLabel(text, parent);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

QLabel* bigLabel(QWidget* parent, const char* name, const QString& text, int points,
                 const QColor& colour) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  QFont f(QStringLiteral("Microsoft YaHei"), points, QFont::Bold);
  // A list of families, so Chinese text still gets a bold face where the first family is not
  // installed.
  f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"),
                 QStringLiteral("Noto Sans CJK SC")});
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  return l;
}

QGroupBox* group(QWidget* parent, const QString& caption, int width) {
  auto* g = new QGroupBox(caption, parent);
  g->setFixedWidth(width);
  return g;
}

QGridLayout* compactGrid(QGroupBox* g) {
  auto* grid = new QGridLayout(g);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(1);
  return grid;
}

// Sets the value only when it differs, so an unchanged reading is not written again on every 50 ms
// tick.
void showNumber(NumericEdit* box, double v) {
  if (box->value() != v) box->setValue(v);
}

}  // namespace

InstrumentPage::InstrumentPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_state");
  QFont pageFont(QStringLiteral("Tahoma"), 8);
  setFont(pageFont);

  RzSplitter = new QSplitter(Qt::Horizontal, this);
  RzSplitter->setObjectName("RzSplitter");
  RzSplitter->setHandleWidth(7);
  RzSplitter->setChildrenCollapsible(false);
  dxScene1 = new InstrumentScene(RzSplitter);
  RzSplitter->addWidget(dxScene1);
  RzSplitter->addWidget(buildSidePanel());
  RzSplitter->setStretchFactor(0, 1);
  RzSplitter->setStretchFactor(1, 0);
  // The scene gets 1117 − 448 pixels and the side panel 448; with stretch factors 1 and 0, later
  // width changes go to the scene.
  RzSplitter->setSizes({1117 - kSidePanelWidth, kSidePanelWidth});

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(2);
  lbl_nodata = new QLabel(
      QStringLiteral(
          "无数据：没有正在接收的遥测（串口未打开或已断开、固件升级中，或超过1秒没有数据帧），"
          "下面是最后收到的值"),
      this);
  lbl_nodata->setObjectName("lbl_nodata");
  lbl_nodata->setAlignment(Qt::AlignCenter);
  lbl_nodata->setStyleSheet(
      QStringLiteral("background:#fff4d6;color:#7a5a00;font-weight:bold;padding:3px;"));
  // Hidden until tim_uiTimer finds DATA_STALE set.
  lbl_nodata->hide();
  page->addWidget(lbl_nodata);
  page->addWidget(RzSplitter, 1);
  m_bottomStrip = buildBottomStrip();
  page->addWidget(m_bottomStrip);

  tim_ui.setObjectName("tim_ui");
  tim_ui.setInterval(50);
  tim_ui.setTimerType(Qt::PreciseTimer);
  connect(&tim_ui, &QTimer::timeout, this, &InstrumentPage::tim_uiTimer);
  // Runs from construction; the first tick while another tab is active can stop it again.
  tim_ui.start();
}

QWidget* InstrumentPage::buildSidePanel() {
  RzSizePanel1 = new QWidget(this);
  RzSizePanel1->setObjectName("RzSizePanel1");
  RzSizePanel1->setMinimumWidth(0);
  // Dark around the instruments, like the scene beside them.
  QPalette dark = RzSizePanel1->palette();
  dark.setColor(QPalette::Window, QColor(0x28, 0x28, 0x2c));
  RzSizePanel1->setPalette(dark);
  RzSizePanel1->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(RzSizePanel1);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  RzPanel_dpy = new QWidget(RzSizePanel1);
  RzPanel_dpy->setObjectName("RzPanel_dpy");
  RzPanel_dpy->setMinimumSize(0, 0);
  AbVCInd = new AttitudeIndicator(RzPanel_dpy);
  AbVCInd->setObjectName("AbVCInd");
  RzPanel_alt = new QWidget(RzSizePanel1);
  RzPanel_alt->setObjectName("RzPanel_alt");
  // The altitude panel keeps a fixed width, so all extra width of the side panel goes to the
  // indicator panel.
  RzPanel_alt->setFixedWidth(kAltPanelWidth);
  iSlidingScale_alt_prs = new SlidingScale(RzPanel_alt);
  iSlidingScale_alt_prs->setObjectName("iSlidingScale_alt_prs");
  iSlidingScale_alt_prs->setSpan(25);
  row->addWidget(RzPanel_dpy, 1);
  row->addWidget(RzPanel_alt);
  // The panels get their sizes from the layout after the side panel's own resize, so both
  // are watched.
  RzSizePanel1->installEventFilter(this);
  RzPanel_dpy->installEventFilter(this);
  return RzSizePanel1;
}

QWidget* InstrumentPage::buildBottomStrip() {
  auto* strip = new QWidget(this);
  strip->setObjectName("RzPanel_bottom");
  // A fixed height, so the splitter above takes all vertical resizing.
  strip->setFixedHeight(kBottomHeight);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(2, 0, 2, 2);
  row->setSpacing(3);
  row->addWidget(buildStateGroup());
  row->addWidget(buildReceiverGroup());
  row->addWidget(buildMotorGroup());
  row->addWidget(buildSensorGroup());
  row->addWidget(buildGpsGroup());
  row->addStretch(1);
  return strip;
}

// Read-only boxes with click focus only, so Tab never lands on them; a width of 0 or less leaves
// the width to the layout.
NumericEdit* InstrumentPage::numberBox(const QString& name, const QString& format, int width) {
  auto* box = new NumericEdit(this);
  box->setObjectName(name);
  box->setReadOnly(true);
  box->setAlignment(Qt::AlignCenter);
  box->setDisplayFormat(format);
  box->setFixedHeight(kRowHeight);
  if (width > 0) box->setFixedWidth(width);
  box->setFocusPolicy(Qt::ClickFocus);
  return box;
}

QGroupBox* InstrumentPage::buildStateGroup() {
  QGroupBox* g = group(this, QStringLiteral("飞控状态"), 270);
  auto* grid = new QGridLayout(g);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(0);
  const QString headings[3][3] = {
      {QStringLiteral("飞行模式"), QStringLiteral("锁定状态"), QStringLiteral("GPS状态")},
      {QStringLiteral("高度 (m)"), QStringLiteral("水平速度 (m/s)"),
       QStringLiteral("垂直速度 (m/s)")},
      {QStringLiteral("ROL (°)"), QStringLiteral("PIT (°)"), QStringLiteral("YAW (°)")}};
  RzLabel_flymodel =
      bigLabel(g, "RzLabel_flymodel", QStringLiteral("姿态"), 20, QColor(0, 110, 220));
  RzLabel_armed = bigLabel(g, "RzLabel_armed", QStringLiteral("锁定"), 20, QColor(255, 128, 0));
  RzLabel_gps_sta = bigLabel(g, "RzLabel_gps_sta", QStringLiteral("NO"), 19, QColor(0, 150, 70));
  RzLabel_fast_alt = bigLabel(g, "RzLabel_fast_alt", "0.0", 19, QColor(160, 40, 200));
  RzLabel_fast_speed_hor = bigLabel(g, "RzLabel_fast_speed_hor", "0.0", 19, QColor(0, 140, 160));
  RzLabel_fast_speed_ver = bigLabel(g, "RzLabel_fast_speed_ver", "0.0", 19, QColor(40, 90, 200));
  RzLabel_fast_rol = bigLabel(g, "RzLabel_fast_rol", "0.0", 19, QColor(220, 40, 40));
  RzLabel_fast_pit = bigLabel(g, "RzLabel_fast_pit", "0.0", 19, QColor(20, 150, 20));
  RzLabel_fast_yaw = bigLabel(g, "RzLabel_fast_yaw", "0.0", 19, QColor(30, 80, 230));
  QLabel* big[3][3] = {{RzLabel_flymodel, RzLabel_armed, RzLabel_gps_sta},
                       {RzLabel_fast_alt, RzLabel_fast_speed_hor, RzLabel_fast_speed_ver},
                       {RzLabel_fast_rol, RzLabel_fast_pit, RzLabel_fast_yaw}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      QLabel* h = plainLabel(g, headings[r][c]);
      h->setAlignment(Qt::AlignCenter);
      // Each heading sits on an even row and its big value label on the odd row under it: row r of
      // the tables goes to grid rows 2r and 2r + 1.
      grid->addWidget(h, 2 * r, c);
      grid->addWidget(big[r][c], 2 * r + 1, c);
    }
  }
  return g;
}

QGroupBox* InstrumentPage::buildReceiverGroup() {
  QGroupBox* g = group(this, QStringLiteral("接收机"), 214);
  QGridLayout* grid = compactGrid(g);
  // The same order as the rc array in tim_uiTimer, so bar i and box i show channel i.
  static const char* const kNames[10] = {"thr",  "yaw",  "rol",  "pit",  "aux1",
                                         "aux2", "aux3", "aux4", "aux5", "aux6"};
  static const char* const kCaptions[10] = {"THR",  "YAW",  "ROL",  "PIT",  "AUX1",
                                            "AUX2", "AUX3", "AUX4", "AUX5", "AUX6"};
  for (int i = 0; i < 10; ++i) {
    grid->addWidget(plainLabel(g, QString::fromLatin1(kCaptions[i]), true), i, 0);
    prs_rc[i] = new GradientBar(g);
    prs_rc[i]->setObjectName(QStringLiteral("prs_rc_") + kNames[i]);
    prs_rc[i]->setAccessibleName(QString::fromLatin1(kCaptions[i]));
    prs_rc[i]->setFixedSize(120, kRowHeight - 3);
    grid->addWidget(prs_rc[i], i, 1);
    nbe_rc[i] = numberBox(QStringLiteral("nbe_rc_") + kNames[i], "0", 35);
    // Shows 1500 until the first telemetry tick replaces it.
    nbe_rc[i]->setValue(1500);
    grid->addWidget(nbe_rc[i], i, 2);
  }
  return g;
}

QGroupBox* InstrumentPage::buildMotorGroup() {
  QGroupBox* g = group(this, QStringLiteral("电机输出"), 196);
  QGridLayout* grid = compactGrid(g);
  for (int i = 0; i < 8; ++i) {
    const QString caption = QStringLiteral("M%1").arg(i + 1);
    grid->addWidget(plainLabel(g, caption, true), i, 0);
    prs_moto[i] = new GradientBar(g);
    prs_moto[i]->setObjectName(QStringLiteral("prs_moto_%1").arg(i + 1));
    prs_moto[i]->setAccessibleName(caption);
    prs_moto[i]->setColours(QColor(0, 187, 0), QColor(0, 142, 0));
    prs_moto[i]->setFixedSize(120, kRowHeight - 3);
    prs_moto[i]->setPercent(0);
    grid->addWidget(prs_moto[i], i, 1);
    nbe_moto[i] = numberBox(QStringLiteral("nbe_moto_%1").arg(i + 1), "0", 35);
    grid->addWidget(nbe_moto[i], i, 2);
  }
  // Stretches the empty row under the eight motors so they stay packed at the top.
  grid->setRowStretch(8, 1);
  return g;
}

QGroupBox* InstrumentPage::buildSensorGroup() {
  QGroupBox* g = group(this, QStringLiteral("传感器数据"), 192);
  QGridLayout* grid = compactGrid(g);
  struct Row {
    const char* caption;
    const char* name;
    const char* format;
    NumericEdit** box;
  };
  const Row left[] = {
      {"ACC-X", "nbe_acc_x", "0", &nbe_acc_x}, {"ACC-Y", "nbe_acc_y", "0", &nbe_acc_y},
      {"ACC-Z", "nbe_acc_z", "0", &nbe_acc_z}, {"GYR-X", "nbe_gyr_x", "0", &nbe_gyr_x},
      {"GYR-Y", "nbe_gyr_y", "0", &nbe_gyr_y}, {"GYR-Z", "nbe_gyr_z", "0", &nbe_gyr_z},
      {"MAG-X", "nbe_mag_x", "0", &nbe_mag_x}, {"MAG-Y", "nbe_mag_y", "0", &nbe_mag_y},
      {"MAG-Z", "nbe_mag_z", "0", &nbe_mag_z}};
  const Row right[] = {{"气压高度", "nbe_alt_prs", "0.00", &nbe_alt_prs},
                       {"超声高度", "nbe_alt_csb", "0.00", &nbe_alt_csb},
                       {"速度-X", "nbe_speed_x", "0.00", &nbe_speed_x},
                       {"速度-Y", "nbe_speed_y", "0.00", &nbe_speed_y},
                       {"速度-Z", "nbe_speed_z", "0.00", &nbe_speed_z},
                       {"电压", "nbe_votage", "0", &nbe_votage},
                       {"电流", "nbe_current", "0", &nbe_current}};
  // Four boxes and two caption columns share the group's fixed width: boxes a little
  // narrower than elsewhere leave "气压高度" room to show whole.
  constexpr int kBoxWidth = 42;
  int r = 0;
  for (const Row& row : left) {
    QLabel* l = plainLabel(g, QString::fromUtf8(row.caption));
    grid->addWidget(l, r, 0);
    *row.box = numberBox(row.name, row.format, kBoxWidth);
    grid->addWidget(*row.box, r, 1);
    // Keeps the ACC-X, GYR-X and MAG-X captions (rows 0, 3, 6) so that their double clicks can ask
    // for calibration.
    if (r == 0) RzLabel19 = l;
    if (r == 3) RzLabel22 = l;
    if (r == 6) RzLabel27 = l;
    ++r;
  }
  r = 0;
  for (const Row& row : right) {
    grid->addWidget(plainLabel(g, QString::fromUtf8(row.caption)), r, 2);
    *row.box = numberBox(row.name, row.format, kBoxWidth);
    grid->addWidget(*row.box, r++, 3);
  }
  const struct {
    QLabel* label;
    const char* name;
    const char* hint;
  } shortcuts[] = {{RzLabel19, "RzLabel19", "双击校准加速度计"},
                   {RzLabel22, "RzLabel22", "双击校准陀螺仪"},
                   {RzLabel27, "RzLabel27", "双击校准磁罗盘"}};
  // Each shortcut caption gets its name, a hint, a pointing cursor and this page as event filter,
  // which eventFilter relies on.
  for (const auto& s : shortcuts) {
    s.label->setObjectName(s.name);
    s.label->setToolTip(QString::fromUtf8(s.hint));
    s.label->setCursor(Qt::PointingHandCursor);
    s.label->installEventFilter(this);
  }
  return g;
}

QGroupBox* InstrumentPage::buildGpsGroup() {
  QGroupBox* g = group(this, QStringLiteral("GPS信息"), 202);
  QGridLayout* grid = compactGrid(g);
  int r = 0;
  grid->addWidget(plainLabel(g, QStringLiteral("经度")), r, 0);
  nbe_gps_lng = numberBox("nbe_gps_lng", "0.00000000000000", 132);
  grid->addWidget(nbe_gps_lng, r++, 1);
  grid->addWidget(plainLabel(g, QStringLiteral("纬度")), r, 0);
  nbe_gps_lat = numberBox("nbe_gps_lat", "0.00000000000000", 132);
  grid->addWidget(nbe_gps_lat, r++, 1);
  grid->addWidget(plainLabel(g, QStringLiteral("定位状态")), r, 0);
  // Shows "3D-FIX" only until the first tick writes the real fix state.
  edt_gps_sta = new QLineEdit(QStringLiteral("3D-FIX"), g);
  edt_gps_sta->setObjectName("edt_gps_sta");
  edt_gps_sta->setReadOnly(true);
  edt_gps_sta->setAlignment(Qt::AlignCenter);
  edt_gps_sta->setFixedSize(132, kRowHeight);
  edt_gps_sta->setFocusPolicy(Qt::ClickFocus);
  grid->addWidget(edt_gps_sta, r++, 1);
  const struct {
    const char* caption;
    const char* name;
    const char* format;
    NumericEdit** box;
  } rows[] = {{"GPS高度", "nbe_gps_alt", "0.00", &nbe_gps_alt},
              {"GPS速度", "nbe_gps_speed", "0.00", &nbe_gps_speed},
              {"卫星数量", "nbe_gps_svnum", "0", &nbe_gps_svnum},
              {"水平精度", "nbe_gps_spjd", "0.00", &nbe_gps_spjd},
              {"垂直精度", "nbe_gps_czjd", "0.00", &nbe_gps_czjd}};
  for (const auto& row : rows) {
    grid->addWidget(plainLabel(g, QString::fromUtf8(row.caption)), r, 0);
    *row.box = numberBox(row.name, row.format, 132);
    grid->addWidget(*row.box, r++, 1);
  }
  grid->setRowStretch(r, 1);
  return g;
}

void InstrumentPage::tim_uiTimer() {
  // Updates nothing unless this page's tab is active, so other tabs cost no widget updates.
  if (m_host.activeTabCaption() != kActiveCaption) {
    // Behind another page of a shown window the tick sleeps until the page shows again.
    if (window()->isVisible() && !isVisible()) tim_ui.stop();
    return;
  }
  const orv::Telemetry& t = m_host.state().tele;
  const bool stale = m_host.state().DATA_STALE;
  // Acts only when the banner's visibility disagrees with DATA_STALE, so the side panel and bottom
  // strip are enabled or disabled once per change; the scene stays enabled.
  if (lbl_nodata->isHidden() == stale) {
    lbl_nodata->setVisible(stale);
    // Frozen values stay readable, but grey: nothing here is live until fresh frames come.
    for (QWidget* w : {RzSplitter->widget(1), m_bottomStrip}) w->setEnabled(!stale);
  }
  using instrument::motorPercent;
  using instrument::receiverPercent;

  RzLabel_flymodel->setText(instrument::flightModeText(t.FLY_MODEL));
  RzLabel_armed->setText(t.FLY_ARMED ? QStringLiteral("解锁") : QStringLiteral("锁定"));
  const QString fix = instrument::fixStateText(t.Gps_Data.Sta);
  RzLabel_gps_sta->setText(fix);
  // The same fix text goes to both the big label and the GPS group's box.
  edt_gps_sta->setText(fix);

  auto oneDecimal = [](float v) { return QString::fromStdString(orv::formatFixed(v, 1)); };
  RzLabel_fast_alt->setText(oneDecimal(t.ALT_PRS));
  RzLabel_fast_speed_hor->setText(oneDecimal(t.PLANE_SPEED_HOR));
  RzLabel_fast_speed_ver->setText(oneDecimal(t.PLANE_SPEED_VER));
  RzLabel_fast_rol->setText(oneDecimal(t.ANGLE_X));
  RzLabel_fast_pit->setText(oneDecimal(t.ANGLE_Y));
  RzLabel_fast_yaw->setText(oneDecimal(t.ANGLE_Z));

  // ANGLE_X, ANGLE_Y and ANGLE_Z are passed as roll, pitch and yaw; advance() is called once per
  // tick after the new rotation is set.
  dxScene1->setModelRotation(instrument::modelRotation(t.ANGLE_X, t.ANGLE_Y, t.ANGLE_Z));
  dxScene1->advance();

  AbVCInd->setAttitude(t.ANGLE_X, t.ANGLE_Y, t.ANGLE_Z);
  AbVCInd->setSkyColour(t.FLY_ARMED ? QApplication::palette().color(QPalette::Highlight)
                                    : kDisarmedSky);
  iSlidingScale_alt_prs->setValue(t.ALT_PRS);

  // Same channel order as kNames in buildReceiverGroup.
  const int32_t rc[10] = {t.RC_THROT, t.RC_YAW,  t.RC_ROLL, t.RC_PITCH, t.RC_AUX1,
                          t.RC_AUX2,  t.RC_AUX3, t.RC_AUX4, t.RC_AUX5,  t.RC_AUX6};
  for (int i = 0; i < 10; ++i) {
    showNumber(nbe_rc[i], rc[i]);
    // receiverPercent clamps to 0 … 100, so an out-of-range value still gives a full or empty bar.
    prs_rc[i]->setPercent(receiverPercent(rc[i]));
  }
  const int32_t moto[8] = {t.MOTO_PWM_1, t.MOTO_PWM_2, t.MOTO_PWM_3, t.MOTO_PWM_4,
                           t.MOTO_PWM_5, t.MOTO_PWM_6, t.MOTO_PWM_7, t.MOTO_PWM_8};
  for (int i = 0; i < 8; ++i) {
    showNumber(nbe_moto[i], moto[i]);
    // motorPercent is not clamped: an output of 1200 gives 120.
    prs_moto[i]->setPercent(motorPercent(moto[i]));
  }

  showNumber(nbe_acc_x, t.ACC_X);
  showNumber(nbe_acc_y, t.ACC_Y);
  showNumber(nbe_acc_z, t.ACC_Z);
  showNumber(nbe_gyr_x, t.GYRO_X);
  showNumber(nbe_gyr_y, t.GYRO_Y);
  showNumber(nbe_gyr_z, t.GYRO_Z);
  showNumber(nbe_mag_x, t.MAG_X);
  showNumber(nbe_mag_y, t.MAG_Y);
  showNumber(nbe_mag_z, t.MAG_Z);
  showNumber(nbe_alt_prs, t.ALT_PRS);
  showNumber(nbe_alt_csb, t.ALT_CSB);
  showNumber(nbe_speed_x, t.PLANE_SPEED_X);
  showNumber(nbe_speed_y, t.PLANE_SPEED_Y);
  showNumber(nbe_speed_z, t.PLANE_SPEED_Z);
  showNumber(nbe_votage, t.PLANE_VOTAGE);
  showNumber(nbe_current, t.PLANE_CURRENT);

  showNumber(nbe_gps_lng, t.Gps_Data.Longitude);
  showNumber(nbe_gps_lat, t.Gps_Data.Latitude);
  showNumber(nbe_gps_speed, t.Gps_Data.Spd);
  showNumber(nbe_gps_spjd, t.Gps_Data.Hac);
  showNumber(nbe_gps_czjd, t.Gps_Data.Vac);
  showNumber(nbe_gps_svnum, t.Gps_Data.Svn);
  showNumber(nbe_gps_alt, t.Gps_Data.Alt);
}

// Runs only on the first show: turns the orbit to kShownOrbitZ and applies the camera.
void InstrumentPage::FormShow() {
  dxScene1->rig().orbitZ = instrument::CameraRig::kShownOrbitZ;
  dxScene1->applyCamera();
}

void InstrumentPage::RzSizePanel1Resize() {
  // The scale fills the altitude panel's width and the whole side panel's height; the indicator
  // gets the centred square that indicatorRect computes from the indicator panel's size.
  iSlidingScale_alt_prs->setGeometry(0, 0, RzPanel_alt->width(), RzSizePanel1->height());
  AbVCInd->setGeometry(instrument::indicatorRect(RzPanel_dpy->width(), RzPanel_dpy->height()));
}

void InstrumentPage::RzLabel19DblClick() {
  // Each caption's double click emits one calibration request; the page does not wait for any
  // answer.
  emit m_host.events().calibrationRequested(PageEvents::Accelerometer);
}
void InstrumentPage::RzLabel22DblClick() {
  emit m_host.events().calibrationRequested(PageEvents::Gyroscope);
}
void InstrumentPage::RzLabel27DblClick() {
  emit m_host.events().calibrationRequested(PageEvents::Magnetometer);
}

void InstrumentPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!m_shown) {
    m_shown = true;
    FormShow();
  }
  // Rendering and the timer resume on every show, since hideEvent and tim_uiTimer turn them off.
  dxScene1->setRendering(true);
  if (!tim_ui.isActive()) tim_ui.start();
}

void InstrumentPage::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Only rendering stops here; the timer keeps running until a tick finds another tab active and
  // stops it.
  dxScene1->setRendering(false);
}

bool InstrumentPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == RzSizePanel1 || watched == RzPanel_dpy)) {
    RzSizePanel1Resize();
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == RzLabel19) RzLabel19DblClick();
    if (watched == RzLabel22) RzLabel22DblClick();
    if (watched == RzLabel27) RzLabel27DblClick();
  }
  // Always passes the event on, so the watched widgets still resize and receive double clicks as
  // usual.
  return QWidget::eventFilter(watched, event);
}
