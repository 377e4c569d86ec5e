/*
 * Provides the shared machinery of the waveform pages. buildUi lays out the chart and the bottom
 * strip; initPaging then loads the settings file and applies the scroll position, so it must come
 * after buildUi. The scroll bar value is the left edge of a window WAVE_PAGENUM samples wide.
 * Paging, zoom, show-all and chart loading all keep the scroll bar maximum, the spin box and
 * WAVE_PAGENUM in step. Subclasses supply the sample counter, zoom factors, settings dialog and
 * extra settings through virtual hooks, and follow() keeps the newest data in view.
 */
#include "WavePage.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <memory>

#include "DatedFileName.h"
#include "FilePath.h"
#include "LinkServices.h"
#include "NumberFormat.h"

namespace {

constexpr int kStripHeight = 20;

// Rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
int roundInt(double v) { return static_cast<int>(orv::roundHalfEven(v)); }

QPushButton* stripButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFixedHeight(kStripHeight);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QLineEdit* readout(QWidget* parent, const char* name) {
  // Starts with the same text that the mouse-leave handler puts back.
  auto* e = new QLineEdit(QStringLiteral("0.00"), parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFixedSize(60, kStripHeight);
  return e;
}

}  // namespace

WavePage::WavePage(PageHost& host, const QString& settingsFile, QWidget* parent)
    : QWidget(parent), m_host(host), m_settingsFile(settingsFile) {}

WavePage::~WavePage() {
  // chart1 is still null if buildUi never ran.
  if (chart1) chart1->closeFullScreenView();
}

void WavePage::buildUi(const QList<QWidget*>& lead) {
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);

  chart1 = new WaveChart(this);
  chart1->setObjectName("chart1");
  chart1->setLeftAutomatic(true);
  m_layout->addWidget(chart1, 1);

  auto* strip = new QWidget(this);
  strip->setFixedHeight(kStripHeight);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  // Subclass widgets are reparented into the strip and placed first, to the left of the readouts.
  for (QWidget* w : lead) {
    w->setParent(strip);
    row->addWidget(w);
  }
  lbl_wave_memory = new QLabel(strip);
  lbl_wave_memory->setObjectName("lbl_wave_memory");
  lbl_wave_memory->setStyleSheet(QStringLiteral("color: #C00000; padding: 0 4px;"));
  // Stays hidden until checkMemoryBudget finds the store full.
  lbl_wave_memory->hide();
  row->addWidget(lbl_wave_memory);
  val_x = readout(strip, "val_x");
  val_y = readout(strip, "val_y");
  row->addWidget(val_x);
  row->addWidget(val_y);
  scr_wave_b = new PagingScrollBar(Qt::Horizontal, strip);
  scr_wave_b->setObjectName("scr_wave_b");
  scr_wave_b->setRange(0, 0);
  scr_wave_b->setValue(0);
  scr_wave_b->setSingleStep(1);
  scr_wave_b->setPageStep(1);
  row->addWidget(scr_wave_b, 1);
  RzNumericEdit_wave_pagenum = new QSpinBox(strip);
  RzNumericEdit_wave_pagenum->setObjectName("RzNumericEdit_wave_pagenum");
  // The box clamps page sizes to 10 … 10000, so any value set through it comes back clamped.
  RzNumericEdit_wave_pagenum->setRange(10, 10000);
  RzNumericEdit_wave_pagenum->setValue(1500);
  RzNumericEdit_wave_pagenum->setButtonSymbols(QAbstractSpinBox::NoButtons);
  RzNumericEdit_wave_pagenum->setFixedSize(35, kStripHeight);
  // The filter catches Enter; since no value-changed signal is connected, pressing Enter is what
  // applies a typed page size.
  RzNumericEdit_wave_pagenum->installEventFilter(this);
  row->addWidget(RzNumericEdit_wave_pagenum);
  btn_showval = stripButton(strip, "btn_showval", QStringLiteral("数值显示"));
  btn_chart_save = stripButton(strip, "btn_chart_save", QStringLiteral("保存"));
  btn_chart_read = stripButton(strip, "btn_chart_read", QStringLiteral("读取"));
  btn_chart_showall = stripButton(strip, "btn_chart_showall", QStringLiteral("全显"));
  btn_chart_fullscreen = stripButton(strip, "btn_chart_fullscreen", QStringLiteral("全屏"));
  btn_chart_set = stripButton(strip, "btn_chart_set", QStringLiteral("设置"));
  for (QPushButton* b : {btn_showval, btn_chart_save, btn_chart_read, btn_chart_showall,
                         btn_chart_fullscreen, btn_chart_set})
    row->addWidget(b);
  m_layout->addWidget(strip);

  connect(scr_wave_b, &QScrollBar::valueChanged, this, &WavePage::scr_wave_bChange);
  connect(chart1, &WaveChart::zoomed, this, &WavePage::chart1Zoom);
  connect(chart1, &WaveChart::undoZoomed, this, &WavePage::chart1UndoZoom);
  connect(chart1, &WaveChart::clickSeries, this, &WavePage::chart1ClickSeries);
  connect(chart1, &WaveChart::chartDoubleClicked, this, &WavePage::chart1DblClick);
  connect(chart1, &WaveChart::mouseValue, this, &WavePage::chart1MouseMove);
  connect(chart1, &WaveChart::mouseLeft, this, &WavePage::chart1MouseLeave);
  connect(btn_showval, &QPushButton::clicked, this, &WavePage::btn_showvalClick);
  connect(btn_chart_save, &QPushButton::clicked, this, &WavePage::btn_chart_saveClick);
  connect(btn_chart_read, &QPushButton::clicked, this, &WavePage::btn_chart_readClick);
  connect(btn_chart_showall, &QPushButton::clicked, this, &WavePage::btn_chart_showallClick);
  connect(btn_chart_fullscreen, &QPushButton::clicked, this, &WavePage::btn_chart_fullscreenClick);
  connect(btn_chart_set, &QPushButton::clicked, this, &WavePage::btn_chart_setClick);
}

void WavePage::initPaging() {
  // Show-all is turned off before the settings set the page size, and the last call applies the
  // scroll position to the chart window.
  WAVE_SHOWALL = false;
  Waveset_load();
  scr_wave_bChange();
}

bool WavePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RzNumericEdit_wave_pagenum && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RzNumericEdit_wave_pagenum->interpretText();
      Pagenum_change();
      // Enter is consumed; other keys reach the box as usual.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- paging ----

void WavePage::scr_wave_bChange() {
  const int p = scr_wave_b->value();
  // Shows the window [p, p + WAVE_PAGENUM]: p = 200 with 1500 per page shows 200 … 1700.
  chart1->setBottomRange(p, static_cast<double>(p) + WAVE_PAGENUM);
}

void WavePage::Pagenum_change() {
  WAVE_PAGENUM = RzNumericEdit_wave_pagenum->value();
  const int n = waveXcnt();
  // With 3000 samples and 1500 per page, the chart shows 1500 … 3000 and the scroll bar sits at
  // its new maximum of 1500, the last page. With 800 samples the window is 0 … 1500 and there is
  // nothing to scroll.
  if (WAVE_PAGENUM < n) {
    chart1->setBottomMaximum(n);
    chart1->setBottomMinimum(n - WAVE_PAGENUM);
    scr_wave_b->setMaximum(n - WAVE_PAGENUM);
    scr_wave_b->setValue(n - WAVE_PAGENUM);
  } else {
    chart1->setBottomMaximum(WAVE_PAGENUM);
    scr_wave_b->setValue(0);
    scr_wave_b->setMaximum(0);
  }
}

void WavePage::follow() {
  checkMemoryBudget();
  const int m = scr_wave_b->maximum();
  const int n = waveXcnt();
  // New data past the window's right end scrolls the window: maximum 0, 1500 per page and 1600
  // samples move it to 100, showing 100 … 1600. Data still inside the window only triggers a
  // repaint; data ending exactly at the edge changes nothing.
  if (m + WAVE_PAGENUM < n) {
    // Moving the position moves the window, which repaints.
    scr_wave_b->setMaximumAndValue(n - WAVE_PAGENUM);
  } else if (n < m + WAVE_PAGENUM) {
    chart1->refresh();
  }
}

double WavePage::largestX() const {
  double x = 0;
  // Returns 0 when the store has no points.
  return chart1->store().maxX(&x) ? x : 0;
}

// ---- zoom and show-all ----

void WavePage::chart1Zoom() {
  // A window narrower than one sample cannot be paged; keep at least one.
  WAVE_PAGENUM = std::max(1, roundInt(chart1->bottomMax() - chart1->bottomMin()));
  // Sets the paging range after a zoom: a largest X of 5000 and a 400-wide window starting at 1200
  // give maximum 4600 and position 1200. Data no wider than the window leaves nothing to scroll.
  const int d = roundInt(largestX()) - WAVE_PAGENUM;
  if (d <= 0) {
    scr_wave_b->setValue(0);
    scr_wave_b->setMaximum(0);
  } else {
    scr_wave_b->setMaximum(d);
    scr_wave_b->setValue(roundInt(chart1->bottomMin()));
  }
  // Keeps the spin box showing the zoomed width.
  RzNumericEdit_wave_pagenum->setValue(WAVE_PAGENUM);
}

void WavePage::chart1UndoZoom() {
  const double xhat = largestX();
  // Leaving show-all jumps back to the last page at the old page size.
  if (WAVE_SHOWALL) {
    WAVE_SHOWALL = false;
    const int p = std::max(roundInt(xhat) - WAVE_PAGENUM, 0);
    scr_wave_b->setMaximum(p);
    scr_wave_b->setValue(p);
    scr_wave_bChange();
  } else {
    // Otherwise the chart's restored range sets the page size, and the position follows its left
    // edge.
    WAVE_PAGENUM = std::max(1, roundInt(chart1->bottomMax() - chart1->bottomMin()));
    RzNumericEdit_wave_pagenum->setValue(WAVE_PAGENUM);
    scr_wave_b->setMaximum(std::max(roundInt(xhat) - WAVE_PAGENUM, 0));
    scr_wave_b->setValue(roundInt(chart1->bottomMin()));
  }
}

void WavePage::btn_chart_showallClick() {
  // The first press hands both axes to the chart's automatic scaling; the second press returns to
  // paging.
  if (!WAVE_SHOWALL) {
    WAVE_SHOWALL = true;
    chart1->setBottomAutomatic(true);
    chart1->setLeftAutomatic(true);
    return;
  }
  WAVE_SHOWALL = false;
  const double m = chart1->bottomMax();
  // While scaling is automatic, bottomMax marks the data end: 5000 with 1500 per page returns the
  // position to 3500.
  const int max = WAVE_PAGENUM < m ? roundInt(m - WAVE_PAGENUM) : 0;
  scr_wave_b->setMaximum(max);
  scr_wave_b->setValue(max);
  scr_wave_bChange();
}

// ---- chart gestures ----

void WavePage::btn_showvalClick() {
  // Toggles the legend between its automatic text and the curves' last values.
  chart1->setLegendStyle(chart1->legendStyle() == WaveChart::LegendStyle::Automatic
                             ? WaveChart::LegendStyle::LastValues
                             : WaveChart::LegendStyle::Automatic);
}

void WavePage::chart1DblClick() { chart1->setLegendVisible(!chart1->legendVisible()); }

void WavePage::chart1ClickSeries(int curve, Qt::KeyboardModifiers mods) {
  // Only a Ctrl-click toggles the curve's point marks.
  if (mods & Qt::ControlModifier) chart1->setCurveMarks(curve, !chart1->curve(curve).marks);
}

void WavePage::chart1MouseMove(double x, double y) {
  val_x->setText(QString::number(x, 'f', 2));
  val_y->setText(QString::number(y, 'f', 2));
}

void WavePage::chart1MouseLeave() {
  val_x->setText(QString::number(0.0, 'f', 2));
  val_y->setText(QString::number(0.0, 'f', 2));
}

void WavePage::btn_chart_fullscreenClick() { chart1->showFullScreenView(); }

void WavePage::btn_chart_setClick() {
  // The dialog runs modally and is freed when exec returns.
  std::unique_ptr<QDialog> dialog(createSettingsDialog());
  dialog->exec();
}

// ---- chart files ----

QString WavePage::defaultChartFileName(const QString& shortDate, const QString& longTime) {
  // Uses a WAVE prefix and a tee extension; the other overload takes the current date and time.
  return orv::datedFileName(QStringLiteral("WAVE"), QStringLiteral("tee"), shortDate, longTime);
}

QString WavePage::defaultChartFileName() {
  return orv::datedFileNameNow(QStringLiteral("WAVE"), QStringLiteral("tee"));
}

QString WavePage::withTeeExtension(const QString& path) {
  return orv::withExtension(path, QStringLiteral("tee"));
}

void WavePage::btn_chart_saveClick() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("保存"), m_host.state().PROGRAM_DATA_FILE + defaultChartFileName(),
      QStringLiteral("*.tee"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  QString error;
  if (!saveChart(path, &error)) showError(error);
}

void WavePage::btn_chart_readClick() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("读取"), m_host.state().PROGRAM_DATA_FILE, QStringLiteral("*.tee"));
  if (path.isEmpty()) return;
  loadChart(path);
}

bool WavePage::saveChart(const QString& path, QString* error) {
  // Save and load both pass the path through withTeeExtension first.
  return chart1->saveFile(withTeeExtension(path), error);
}

bool WavePage::loadChart(const QString& path, QString* error) {
  QString why;
  if (!chart1->loadFile(withTeeExtension(path), &why)) {
    // On failure the reason is handed back if asked for, and it is always shown in a box.
    if (error) *error = why;
    showError(why);
    return false;
  }
  // After a load, the sample counter becomes the rounded largest X and the view jumps to the last
  // page: an X of 4200.7 with 1500 per page gives counter 4201 and maximum 2700.
  chartLoaded();
  const double xhat = largestX();
  waveXcnt() = roundInt(xhat);
  scr_wave_b->setValue(0);
  scr_wave_b->setMaximum(WAVE_PAGENUM >= xhat ? 0
                                              : static_cast<int>(std::trunc(xhat - WAVE_PAGENUM)));
  scr_wave_b->setValue(scr_wave_b->maximum());
  return true;
}

void WavePage::showError(const QString& text) {
  // Not exec(): the page keeps running (and tests keep driving it) while the box is up.
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("ORVEX地面站"), text,
                              QMessageBox::Ok, this);
  // The box frees itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// ---- close, clear, settings ----

void WavePage::FormCloseQuery(QObject*, bool&) {
  // Never changes the caller's flag, so closing always goes on; the chart is unzoomed before the
  // settings are gathered.
  chart1->undoZoom();
  // A folder that cannot be written keeps the old file; closing goes on, but the user is told.
  std::string error;
  if (!Waveset_save(&error)) {
    AddLog(QStringLiteral("设置文件%1保存失败：").arg(m_settingsFile) +
           QString::fromStdString(error));
    noteSaveFailure(m_host.state(), settingsPath(), QString::fromStdString(error));
  }
}

void WavePage::clearWaves() {
  chart1->store().clear();
  waveXcnt() = 0;
  chart1->undoZoom();
  // Re-checks the budget after the clear so that the full notice can be withdrawn.
  checkMemoryBudget();
}

namespace {

// Rounds to the nearest MB by adding half a MB before the shift: 1.5 MB (1572864 bytes) gives 2,
// and 1.4 MB gives 1.
QString megabytes(size_t bytes) { return QString::number((bytes + (1 << 19)) >> 20); }

}  // namespace

QString WavePage::memoryText() const {
  const orv::SampleStore& store = chart1->store();
  QString text = QStringLiteral("波形内存：已用 %1 MB，上限 %2 MB")
                     .arg(megabytes(store.memoryBytes()), megabytes(store.memoryBudget()));
  if (store.full()) text += QStringLiteral("（已满，停止记录）");
  return text;
}

void WavePage::checkMemoryBudget() {
  const orv::SampleStore& store = chart1->store();
  if (!store.full()) {
    m_memoryReported = false;
    lbl_wave_memory->hide();
    return;
  }
  // Gives one notice and one log line each time the store fills; the flag resets once the store
  // has room again.
  if (m_memoryReported) return;
  m_memoryReported = true;
  lbl_wave_memory->setText(QStringLiteral("内存已满，停止记录"));
  lbl_wave_memory->setToolTip(memoryText());
  lbl_wave_memory->show();
  AddLog(QStringLiteral(
             "波形内存已达上限（%1 MB），停止记录新的波形数据，已有数据保留；清除波形后继续记录")
             .arg(megabytes(store.memoryBudget())));
}

QString WavePage::settingsPath() const { return m_host.state().PROGRAM_DATA_FILE + m_settingsFile; }

QColor WavePage::colorFromWin(uint32_t v) {
  // The packed value holds red in the low byte, then green, then blue: 0x123456 gives R 0x56, G
  // 0x34 and B 0x12.
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

uint32_t WavePage::colorToWin(const QColor& c) {
  // Inverse of colorFromWin; alpha is dropped.
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

void WavePage::Waveset_load() {
  const orv::WaveSettings s = orv::readWaveSettings(orv::filePath(settingsPath()));
  float* zoom = waveZoom();
  for (int k = 0; k < WaveChart::kCurves; ++k) {
    chart1->setCurveVisible(k, s.visible[k]);  // curves 0 … 2 come back switched on
    // Line width and draw-all-points are a single setting shared by all curves.
    chart1->setCurveLineWidth(k, s.lineWidth);
    chart1->setCurveColor(k, colorFromWin(s.color[k]));
    zoom[k] = s.zoom[k];
    chart1->setCurveDrawAllPoints(k, s.drawAllPoints);
  }
  chart1->setBackground(colorFromWin(s.backwall));
  chart1->setLegendVisible(true);
  WAVE_PAGENUM = s.pagenum;
  // The page size goes through the spin box, whose value Pagenum_change reads back, so a stored 5
  // becomes 10.
  RzNumericEdit_wave_pagenum->setValue(WAVE_PAGENUM);
  Pagenum_change();
  // Subclass settings are applied last, after the common ones.
  loadExtra(s);
}

bool WavePage::Waveset_save(std::string* error) {
  orv::WaveSettings s;
  const float* zoom = waveZoom();
  for (int k = 0; k < WaveChart::kCurves; ++k) {
    s.visible[k] = chart1->curve(k).visible;
    s.color[k] = colorToWin(chart1->curve(k).color);
    s.zoom[k] = zoom[k];
  }
  s.backwall = colorToWin(chart1->background());
  // The shared settings are taken from curve 0 only.
  s.drawAllPoints = chart1->curve(0).drawAllPoints;
  s.pagenum = WAVE_PAGENUM;
  s.lineWidth = chart1->curve(0).lineWidth;
  saveExtra(s);
  // The subclass's storesDrawTime answer is passed to the writer; a failed write returns false and
  // fills in the error text.
  return orv::writeWaveSettings(orv::filePath(settingsPath()), s, storesDrawTime(), error);
}
