/*
 * Connects a waveform page to the host's events and routes the parser's samples either onto the
 * chart or into a held store. The feed's sink pointer is the single switch: pointing at the
 * chart's store shows samples live, while pointing at m_held pauses the view and keeps recording.
 * paused() tests that pointer. On continue, takeHeld() copies the held samples onto the chart
 * before the sink goes back, so no sample is lost or reordered. The type button cycles through
 * flight data, user data and off, and renames the twenty curve titles to match.
 */
#include "DataWavePage.h"

#include <QPushButton>
#include <algorithm>

#include "DataWaveSettingsDialog.h"
#include "TelemetryFields.h"

DataWavePage::DataWavePage(PageHost& host, QWidget* parent)
    : WavePage(host, QStringLiteral("WAVESET.INI"), parent) {
  setObjectName("Form_wave");
  // Each host step advances the chart view, and each host clear empties both the chart and the
  // held samples.
  connect(&host.events(), &PageEvents::step, this, &DataWavePage::followStep);
  connect(&host.events(), &PageEvents::cleared, this, &DataWavePage::clearWaves);
  btn_wave_type = new QPushButton(QStringLiteral("飞控波形"));
  btn_wave_type->setObjectName("btn_wave_type");
  btn_wave_type->setFixedSize(60, 20);
  btn_wave_type->setFocusPolicy(Qt::NoFocus);
  btn_wave_type->setStyleSheet(QStringLiteral("background-color: #FF8040;"));
  btn_wave_pause = new QPushButton(QStringLiteral("暂停"));
  btn_wave_pause->setObjectName("btn_wave_pause");
  btn_wave_pause->setFixedSize(40, 20);
  btn_wave_pause->setFocusPolicy(Qt::NoFocus);
  btn_wave_pause->setCheckable(true);
  btn_wave_pause->setToolTip(
      QStringLiteral("暂停：波形停住不动，数据照常记录；继续：补上暂停期间的数据，回到最新数据"));
  buildUi({btn_wave_type, btn_wave_pause});
  connect(btn_wave_type, &QPushButton::clicked, this, &DataWavePage::btn_wave_typeClick);
  connect(btn_wave_pause, &QPushButton::clicked, this, &DataWavePage::btn_wave_pauseClick);

  // The live sink at start, so paused() is false until the pause button is clicked.
  m_feed.sink = &chart1->store();
  initPaging();
  m_feed.Wave_Show_Flywave = true;
  m_feed.Wave_Show_Userwave = false;
  Wavetitle_change(WaveMode::Fly);
}

QDialog* DataWavePage::createSettingsDialog() { return new DataWaveSettingsDialog(*this, this); }

void DataWavePage::followStep() {
  if (paused()) return;  // the chart stands still; the samples go on into m_held
  // With both source modes off there is nothing new to scroll to, so the view stays where it is.
  if (m_feed.Wave_Show_Flywave || m_feed.Wave_Show_Userwave) follow();
}

void DataWavePage::btn_wave_pauseClick() {
  if (!paused()) {
    // What is recorded meanwhile shares the chart's memory budget.
    const orv::SampleStore& shown = chart1->store();
    const size_t budget = shown.memoryBudget();
    m_held.clear();
    // The held store gets whatever budget the chart has left, and never less than one byte. With a
    // budget of 1000 and 300 used it gets 700. With 1200 used, min(999, 1200) = 999, so it gets 1.
    // A budget of 0 is passed on as 0.
    m_held.setMemoryBudget(budget == 0 ? 0 : budget - std::min(budget - 1, shown.memoryBytes()));
    m_feed.sink = &m_held;
    btn_wave_pause->setText(QStringLiteral("继续"));
  } else {
    // Held samples are copied before the sink goes back, so they land ahead of anything the parser
    // delivers afterwards.
    takeHeld();
    m_feed.sink = &chart1->store();
    btn_wave_pause->setText(QStringLiteral("暂停"));
    // The sink is the chart again, so paused() is false and the view jumps to the newest data.
    followStep();
  }
  // The check state follows paused() instead of Qt's own toggle, so the button matches the feed
  // even when this runs without a click.
  btn_wave_pause->setChecked(paused());
}

void DataWavePage::takeHeld() {
  orv::SampleStore& shown = chart1->store();
  // Copies curve by curve, each in its recorded order, and then empties the held store.
  for (int k = 0; k < orv::kCurveCount; ++k)
    for (size_t i = 0; i < m_held.size(k); ++i)
      shown.appendPoint(k, m_held.x(k, i), m_held.y(k, i));
  m_held.clear();
}

void DataWavePage::clearWaves() {
  m_held.clear();
  WavePage::clearWaves();
}

void DataWavePage::chartLoaded() {
  // Samples held back belong to the counter of the chart that the file replaced.
  m_held.clear();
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
  // In flight mode a curve with no field gets an empty title; in user mode the titles are Series1
  // to Series20.
  for (int k = 0; k < 20; ++k) {
    const orv::TelemetryField* f = orv::curveField(k);
    chart1->setCurveTitle(k, mode == WaveMode::Fly ? QString::fromLatin1(f ? f->curveTitle : "")
                                                   : QStringLiteral("Series%1").arg(k + 1));
  }
}
