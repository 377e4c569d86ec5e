/*
 * Builds the two-dimensional plot page: a Wave2Plot chart over a settings row with an X value
 * picker, a Y value picker, a refresh-rate spin box, a point-count spin box and a start/pause
 * button. The button toggles a precise timer. Each timeout reads the host's current telemetry,
 * finds both chosen values through their position in the shared name list, and hands one point to
 * the chart together with the point-count value. Changing the rate retunes the timer's interval at
 * once, whether it is running or not.
 */
#include "XYWavePage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cmath>

#include "TelemetryFields.h"
#include "Wave2Plot.h"

XYWavePage::XYWavePage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_wave2");
  resize(970, 550);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  cht1 = new Wave2Plot(this);
  cht1->setObjectName("cht1");
  page->addWidget(cht1, 1);

  auto* group = new QGroupBox(QStringLiteral("设置"), this);
  group->setFixedHeight(66);
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(8, 2, 8, 4);
  auto addLabelled = [&](const QString& caption, QWidget* w) {
    row->addWidget(new QLabel(caption, group));
    row->addWidget(w);
    row->addSpacing(12);
  };
  RzComboBox1 = new QComboBox(group);
  RzComboBox1->setObjectName("RzComboBox1");
  RzComboBox1->addItems(valueNames());
  // When a name is not in the list, setCurrentText leaves the picker on its first item.
  RzComboBox1->setCurrentText("ACC-X");
  RzComboBox2 = new QComboBox(group);
  RzComboBox2->setObjectName("RzComboBox2");
  RzComboBox2->addItems(valueNames());
  RzComboBox2->setCurrentText("Angle-ROL");
  RzNumericEdit1 = new QSpinBox(group);
  RzNumericEdit1->setObjectName("RzNumericEdit1");
  RzNumericEdit1->setRange(1, 500);
  RzNumericEdit1->setValue(100);
  RzNumericEdit1->setGroupSeparatorShown(true);
  RzNumericEdit2 = new QSpinBox(group);
  RzNumericEdit2->setObjectName("RzNumericEdit2");
  RzNumericEdit2->setRange(1, 10000);
  RzNumericEdit2->setValue(100);
  RzNumericEdit2->setGroupSeparatorShown(true);
  addLabelled(QStringLiteral("X轴数据"), RzComboBox1);
  addLabelled(QStringLiteral("Y轴数据"), RzComboBox2);
  addLabelled(QStringLiteral("刷新频率"), RzNumericEdit1);
  addLabelled(QStringLiteral("保留点数"), RzNumericEdit2);
  // The stretch pushes the start/pause button to the right end of the row.
  row->addStretch(1);
  RzButton1 = new QPushButton(QStringLiteral("开始/暂停"), group);
  RzButton1->setObjectName("RzButton1");
  RzButton1->setFixedSize(108, 45);
  row->addWidget(RzButton1);
  page->addWidget(group);

  // The timer is not started here, so running() stays false until the first click.
  tim_plot = new QTimer(this);
  tim_plot->setObjectName("tim_plot");
  tim_plot->setTimerType(Qt::PreciseTimer);
  connect(tim_plot, &QTimer::timeout, this, &XYWavePage::tim_plotTimer);
  connect(RzButton1, &QPushButton::clicked, this, &XYWavePage::RzButton1Click);
  connect(RzNumericEdit1, &QSpinBox::valueChanged, this, &XYWavePage::applyRate);
}

// Built once on first call. User-data names come first, then the value fields, and valueOf depends
// on that order to map an index back to a source.
const QStringList& XYWavePage::valueNames() {
  static const QStringList names = [] {
    QStringList l;
    for (int i = 1; i <= orv::kUserValueCount; ++i) l << QStringLiteral("User_Data%1").arg(i);
    for (int i = 0; i < orv::kValueFieldCount; ++i)
      l << QString::fromLatin1(orv::valueField(i)->valueName);
    return l;
  }();
  return names;
}

bool XYWavePage::valueOf(const QString& name, const orv::Telemetry& t, double* value) {
  const int i = static_cast<int>(valueNames().indexOf(name));
  // indexOf gives -1 for any text outside the list.
  if (i < 0) return false;
  if (i < orv::kUserValueCount) {
    *value = t.USER_DATA[i];
    return true;
  }
  *value = static_cast<double>(orv::valueField(i - orv::kUserValueCount)->read(t));
  return true;
}

bool XYWavePage::running() const { return tim_plot->isActive(); }

// The interval is the rate in Hz turned into whole milliseconds: 100 gives 10 ms, 3 gives 333 ms,
// 500 gives 2 ms. The result is never below 1 ms.
void XYWavePage::applyRate() {
  tim_plot->setInterval(
      std::max(1, static_cast<int>(std::lround(1000.0 / RzNumericEdit1->value()))));
}

void XYWavePage::RzButton1Click() {
  if (tim_plot->isActive()) {
    tim_plot->stop();
    return;
  }
  // The spin box's starting value never fires valueChanged, so the interval is set here before the
  // first start.
  applyRate();
  tim_plot->start();
}

void XYWavePage::tim_plotTimer() {
  const orv::Telemetry& t = m_host.state().tele;
  double x, y;
  // When either lookup fails, this tick adds no point.
  if (!valueOf(RzComboBox1->currentText(), t, &x) || !valueOf(RzComboBox2->currentText(), t, &y))
    return;
  cht1->addPoint(QPointF(x, y), RzNumericEdit2->value());
}
