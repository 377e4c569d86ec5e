/*
 * Plots up to twenty chosen telemetry values against their sample count at a fixed period, on the
 * strip the WavePage base provides, with settings in WAVESET3.INI. Each drop-down picks a source
 * from sourceList. The start button runs tim1, whose ticks read every source through
 * Wavesource_value, scale it by WAVE_ZOOM and append one point per channel. The host's step signal
 * makes the view follow only while the timer runs, and the cleared signal clears the waves.
 */
#include "TimedWavePage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "MavlinkDecoder.h"
#include "TelemetryFields.h"
#include "TimedWaveSettingsDialog.h"

TimedWavePage::TimedWavePage(PageHost& host, QWidget* parent)
    : WavePage(host, QStringLiteral("WAVESET3.INI"), parent) {
  setObjectName("Form_wave3");
  connect(&host.events(), &PageEvents::step, this, &TimedWavePage::followStep);
  connect(&host.events(), &PageEvents::cleared, this, &TimedWavePage::clearWaves);
  // Every zoom starts at 1, so values are plotted as read until a factor is changed.
  for (float& z : WAVE_ZOOM) z = 1.0f;

  RzButton_begin = new QPushButton(QStringLiteral("开始"));
  RzButton_begin->setObjectName("RzButton_begin");
  RzButton_begin->setFixedSize(41, 20);
  RzButton_begin->setFocusPolicy(Qt::NoFocus);
  RzButton_begin->setStyleSheet(QStringLiteral("background-color: #0080FF;"));
  auto* periodLabel = new QLabel(QStringLiteral("刷新间隔/ms"));
  nbe_time = new QSpinBox;
  nbe_time->setObjectName("nbe_time");
  nbe_time->setRange(1, 100000);
  nbe_time->setValue(10);
  nbe_time->setButtonSymbols(QAbstractSpinBox::NoButtons);
  nbe_time->setFixedSize(41, 20);
  buildUi({RzButton_begin, periodLabel, nbe_time});

  // Two rows of ten source drop-downs under the strip.
  auto* sources = new QWidget(this);
  sources->setFixedHeight(43);
  auto* grid = new QGridLayout(sources);
  grid->setContentsMargins(2, 1, 2, 1);
  grid->setSpacing(1);
  // Labels and boxes alternate in the grid, e.g. S-14 (k 13) goes to row 1, columns 6 and 7.
  for (int k = 0; k < 20; ++k) {
    auto* label = new QLabel(QStringLiteral("S-%1").arg(k + 1), sources);
    cbb_wave[k] = new QComboBox(sources);
    cbb_wave[k]->setObjectName(QStringLiteral("cbb_wave_%1").arg(k + 1));
    cbb_wave[k]->setEditable(true);
    cbb_wave[k]->setFixedWidth(80);
    grid->addWidget(label, k / 10, (k % 10) * 2);
    grid->addWidget(cbb_wave[k], k / 10, (k % 10) * 2 + 1);
  }
  m_layout->addWidget(sources);

  tim1 = new QTimer(this);
  tim1->setObjectName("tim1");
  tim1->setTimerType(Qt::PreciseTimer);
  connect(tim1, &QTimer::timeout, this, &TimedWavePage::tim1Timer);
  connect(RzButton_begin, &QPushButton::clicked, this, &TimedWavePage::RzButton_beginClick);

  Wavesource_fill();
  initPaging();
}

QDialog* TimedWavePage::createSettingsDialog() { return new TimedWaveSettingsDialog(*this, this); }

const QStringList& TimedWavePage::sourceList() {
  // "Null", the telemetry fields, then the optical flow of the MAVLink stream.
  static const QStringList list = [] {
    QStringList l{"Null"};
    for (int i = 0; i < orv::sourceFieldCount(); ++i)
      l << QString::fromLatin1(orv::sourceField(i)->sourceName);
    l << "flow_m_x"
      << "flow_m_y";
    return l;
  }();
  return list;
}

void TimedWavePage::Wavesource_fill() {
  for (QComboBox* box : cbb_wave) {
    box->clear();
    // Null is added and selected before the rest, so a refilled box starts with no source.
    box->addItem(sourceList().front());
    box->setCurrentIndex(0);
    box->addItems(sourceList().mid(1));
  }
}

bool TimedWavePage::Wavesource_value(const QString& entry, const orv::Telemetry& t,
                                     const orv::MavlinkDecoder* mavlink, double* value) {
  const int i = static_cast<int>(sourceList().indexOf(entry));
  if (i <= 0) return false;  // "Null" or a typed text that names no source
  // An index past the telemetry fields finds no field and is one of the flow entries. For example,
  // with 30 fields index 31 is flow_m_x and 32 is flow_m_y; without a decoder the value is 0.
  if (const orv::TelemetryField* f = orv::sourceField(i - 1)) {
    *value = static_cast<double>(f->read(t));
  } else {
    const bool x = i == orv::sourceFieldCount() + 1;
    *value = !mavlink ? 0.0
             : x      ? double(mavlink->MAV_DATA_optical_flow.flow_comp_m_x)
                      : double(mavlink->MAV_DATA_optical_flow.flow_comp_m_y);
  }
  return true;
}

void TimedWavePage::RzButton_beginClick() {
  // The caption holds the running state: Start begins ticks at the period set now, and Pause stops
  // them.
  if (RzButton_begin->text() == QStringLiteral("开始")) {
    RzButton_begin->setText(QStringLiteral("暂停"));
    tim1->setInterval(nbe_time->value());
    tim1->start();
  } else {
    RzButton_begin->setText(QStringLiteral("开始"));
    tim1->stop();
  }
}

void TimedWavePage::tim1Timer() {
  const orv::Telemetry& t = m_host.state().tele;
  orv::SampleStore& store = chart1->store();
  bool any = false;
  for (int k = 0; k < 20; ++k) {
    double v;
    if (!Wavesource_value(cbb_wave[k]->currentText(), t, &m_host.state().mavlink, &v)) continue;
    // Deliberately unlike the classic timed page, the zoom factors edited in the dialog are
    // applied here too, as on the data waveform page; a factor of 1 leaves values as read.
    const float y = static_cast<float>(v * WAVE_ZOOM[k]);
    // Each channel's x is its own point count, so every channel advances by one per tick on which
    // it has a source.
    store.appendPoint(k, static_cast<double>(store.size(k)), y);
    any = true;
  }
  // WAVE_XCNT counts the ticks on which at least one channel had a source.
  if (any) ++WAVE_XCNT;
}

void TimedWavePage::followStep() {
  // A stopped timer adds no points, so the step does nothing then.
  if (tim1->isActive()) follow();
}

// The refresh period is kept as drawTime in the settings the base page loads and saves.
void TimedWavePage::loadExtra(const orv::WaveSettings& s) { nbe_time->setValue(s.drawTime); }

void TimedWavePage::saveExtra(orv::WaveSettings& s) { s.drawTime = nbe_time->value(); }
