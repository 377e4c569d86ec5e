#include "DataWavePage.h"

#include <QPushButton>

#include "DataWaveSettingsDialog.h"

namespace {

const char* const kFlyTitles[20] = {
    "ACC_X", "ACC_Y", "ACC_Z",   "GYRO_X",  "GYRO_Y", "GYRO_Z", "MAG_X", "MAG_Y", "MAG_Z", "ROL",
    "PIT",   "YAW",   "ALT_CSB", "ALT_PRS", "LAT",    "LNG",    "MOTO1", "MOTO2", "MOTO3", "MOTO4",
};

}  // namespace

DataWavePage::DataWavePage(PageHost& host, QWidget* parent)
    : WavePage(host, QStringLiteral("WAVESET.INI"), parent) {
  setObjectName("Form_wave");
  btn_wave_type = new QPushButton(QStringLiteral("飞控波形"));
  btn_wave_type->setObjectName("btn_wave_type");
  btn_wave_type->setFixedSize(60, 20);
  btn_wave_type->setFocusPolicy(Qt::NoFocus);
  btn_wave_type->setStyleSheet(QStringLiteral("background-color: #FF8040;"));
  buildUi({btn_wave_type});
  connect(btn_wave_type, &QPushButton::clicked, this, &DataWavePage::btn_wave_typeClick);

  m_feed.sink = &chart1->store();
  initPaging();
  m_feed.Wave_Show_Flywave = true;
  m_feed.Wave_Show_Userwave = false;
  Wavetitle_change(WaveMode::Fly);
}

QDialog* DataWavePage::createSettingsDialog() { return new DataWaveSettingsDialog(*this, this); }

void DataWavePage::followStep() {
  if (m_feed.Wave_Show_Flywave || m_feed.Wave_Show_Userwave) follow();
}

void DataWavePage::btn_wave_typeClick() {
  // flight data → user data → off → flight data; the curves and the counter carry on.
  if (m_feed.Wave_Show_Flywave && !m_feed.Wave_Show_Userwave) {
    m_feed.Wave_Show_Flywave = false;
    m_feed.Wave_Show_Userwave = true;
    btn_wave_type->setText(QStringLiteral("用户波形"));
    Wavetitle_change(WaveMode::User);
  } else if (m_feed.Wave_Show_Userwave) {
    m_feed.Wave_Show_Flywave = false;
    m_feed.Wave_Show_Userwave = false;
    btn_wave_type->setText(QStringLiteral("波形关闭"));
  } else {
    m_feed.Wave_Show_Flywave = true;
    btn_wave_type->setText(QStringLiteral("飞控波形"));
    Wavetitle_change(WaveMode::Fly);
  }
}

void DataWavePage::Wavetitle_change(WaveMode mode) {
  for (int k = 0; k < 20; ++k)
    chart1->setCurveTitle(k, mode == WaveMode::Fly ? QString::fromLatin1(kFlyTitles[k])
                                                   : QStringLiteral("Series%1").arg(k + 1));
}
