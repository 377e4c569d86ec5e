#pragma once
#include <QWidget>

#include "PageHost.h"
#include "SampleStore.h"
#include "WaveFeed.h"
#include "WavePage.h"

class QPushButton;

/// The "数据波形" page: twenty curves fed by the receive parser through waveFeed(), in flight
/// data or user data mode, with the shared chart strip, paging, zoom and settings. Paused, the
/// chart stands still while the samples keep being recorded; continuing adds them.
class DataWavePage : public WavePage {
  Q_OBJECT
 public:
  enum class WaveMode { Fly, User };

  explicit DataWavePage(PageHost& host, QWidget* parent = nullptr);
  /// Follow step of the 50 ms status timer (only while a source mode is on).
  void followStep();
  /// The intake that the receive parser fills and drains; its sink is the chart's store.
  orv::WaveFeed& waveFeed() { return m_feed; }

  int32_t& waveXcnt() override { return m_feed.WAVE_XCNT; }
  float* waveZoom() override { return m_feed.WAVE_ZOOM; }

  void btn_wave_typeClick();
  void Wavetitle_change(WaveMode mode);
  /// Pause or continue; the source mode and the curve titles stay as they are.
  void btn_wave_pauseClick();
  bool paused() const { return m_feed.sink == &m_held; }
  /// Samples recorded while paused, not on the chart yet.
  size_t heldPoints() const { return m_held.totalPoints(); }
  void clearWaves() override;

  QPushButton* btn_wave_type = nullptr;
  QPushButton* btn_wave_pause = nullptr;

 protected:
  QDialog* createSettingsDialog() override;
  void chartLoaded() override;

 private:
  /// Moves the samples recorded while paused onto the chart's curves.
  void takeHeld();

  orv::WaveFeed m_feed;
  orv::SampleStore m_held;  // the feed's sink while paused
};
