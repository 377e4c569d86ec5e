#include "TimedWavePage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "MavlinkDecoder.h"
#include "TimedWaveSettingsDialog.h"

TimedWavePage::TimedWavePage(PageHost& host, QWidget* parent)
    : WavePage(host, QStringLiteral("WAVESET3.INI"), parent) {
  setObjectName("Form_wave3");
  connect(&host.events(), &PageEvents::step, this, &TimedWavePage::followStep);
  connect(&host.events(), &PageEvents::cleared, this, &TimedWavePage::clearWaves);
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
  static const QStringList list = {
      "Null",       "Acc.x",      "Acc.y",      "Acc.z",      "Gyr.x",      "Gyr.y",
      "Gyr.z",      "Mag.x",      "Mag.y",      "Mag.z",      "Ang.rol",    "Ang.pit",
      "Ang.yaw",    "Rc_in.thr",  "Rc_in.yaw",  "Rc_in.rol",  "Rc_in.pit",  "Rc_in.aux1",
      "Rc_in.aux2", "Rc_in.aux3", "Rc_in.aux4", "Rc_in.aux5", "Rc_in.aux6", "Pwm_out.1",
      "Pwm_out.2",  "Pwm_out.3",  "Pwm_out.4",  "Pwm_out.5",  "Pwm_out.6",  "Pwm_out.7",
      "Pwm_out.8",  "flow_m_x",   "flow_m_y",
  };
  return list;
}

void TimedWavePage::Wavesource_fill() {
  for (QComboBox* box : cbb_wave) {
    box->clear();
    box->addItem(sourceList().front());
    box->setCurrentIndex(0);
    box->addItems(sourceList().mid(1));
  }
}

bool TimedWavePage::Wavesource_value(const QString& entry, const orv::Telemetry& t,
                                     const orv::MavlinkDecoder* mavlink, double* value) {
  const int i = static_cast<int>(sourceList().indexOf(entry));
  if (i <= 0) return false;  // "Null" or a typed text that names no source
  const double ints[] = {
      double(t.ACC_X),      double(t.ACC_Y),      double(t.ACC_Z),      double(t.GYRO_X),
      double(t.GYRO_Y),     double(t.GYRO_Z),     double(t.MAG_X),      double(t.MAG_Y),
      double(t.MAG_Z),      double(t.ANGLE_X),    double(t.ANGLE_Y),    double(t.ANGLE_Z),
      double(t.RC_THROT),   double(t.RC_YAW),     double(t.RC_ROLL),    double(t.RC_PITCH),
      double(t.RC_AUX1),    double(t.RC_AUX2),    double(t.RC_AUX3),    double(t.RC_AUX4),
      double(t.RC_AUX5),    double(t.RC_AUX6),    double(t.MOTO_PWM_1), double(t.MOTO_PWM_2),
      double(t.MOTO_PWM_3), double(t.MOTO_PWM_4), double(t.MOTO_PWM_5), double(t.MOTO_PWM_6),
      double(t.MOTO_PWM_7), double(t.MOTO_PWM_8),
  };
  constexpr int kTelemetrySources = sizeof ints / sizeof ints[0];
  if (i <= kTelemetrySources) {
    *value = ints[i - 1];
  } else {
    const bool x = i == kTelemetrySources + 1;
    *value = !mavlink ? 0.0
             : x      ? double(mavlink->MAV_DATA_optical_flow.flow_comp_m_x)
                      : double(mavlink->MAV_DATA_optical_flow.flow_comp_m_y);
  }
  return true;
}

void TimedWavePage::RzButton_beginClick() {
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
    store.appendPoint(k, static_cast<double>(store.size(k)), y);
    any = true;
  }
  if (any) ++WAVE_XCNT;
}

void TimedWavePage::followStep() {
  if (tim1->isActive()) follow();
}

void TimedWavePage::loadExtra(const orv::WaveSettings& s) { nbe_time->setValue(s.drawTime); }

void TimedWavePage::saveExtra(orv::WaveSettings& s) { s.drawTime = nbe_time->value(); }
