#pragma once
#include <QString>
#include <QWidget>

#include "PageHost.h"
#include "Telemetry.h"
#include "WavePage.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class QTimer;
namespace orv {
class MavlinkDecoder;
}

/// The "定时波形" page: on each tick of its own timer every curve whose drop-down names a
/// source takes that value, at its own point count as X. Chart strip, paging, zoom and
/// settings as on the data waveform page.
class TimedWavePage : public WavePage {
  Q_OBJECT
 public:
  explicit TimedWavePage(PageHost& host, QWidget* parent = nullptr);
  /// Follow step of the 50 ms status timer; it acts only while sampling runs.
  void followStep();

  int32_t& waveXcnt() override { return WAVE_XCNT; }
  float* waveZoom() override { return WAVE_ZOOM; }

  void RzButton_beginClick();
  /// One sample round.
  void tim1Timer();
  void Wavesource_fill();
  /// The current value of a source entry; false for "Null" and for any unknown text.
  static bool Wavesource_value(const QString& entry, const orv::Telemetry& t,
                               const orv::MavlinkDecoder* mavlink, double* value);
  /// The entries of every drop-down, in order ("Null" first).
  static const QStringList& sourceList();

  int32_t WAVE_XCNT = 0;
  float WAVE_ZOOM[20];

  QComboBox* cbb_wave[20] = {};  // cbb_wave_1 … cbb_wave_20
  QPushButton* RzButton_begin = nullptr;
  QSpinBox* nbe_time = nullptr;
  QTimer* tim1 = nullptr;

 protected:
  QDialog* createSettingsDialog() override;
  bool storesDrawTime() const override { return true; }
  void loadExtra(const orv::WaveSettings& s) override;
  void saveExtra(orv::WaveSettings& s) override;
};
