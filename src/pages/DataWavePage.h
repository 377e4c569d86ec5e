#pragma once
#include <QWidget>

#include "PageHost.h"
#include "WaveFeed.h"
#include "WavePage.h"

class QPushButton;

/// The "数据波形" page: twenty curves fed by the receive parser through waveFeed(), in flight
/// data or user data mode, with the shared chart strip, paging, zoom and settings.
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

  QPushButton* btn_wave_type = nullptr;

 protected:
  QDialog* createSettingsDialog() override;

 private:
  orv::WaveFeed m_feed;
};
