#pragma once
#include "DataWaveSettingsDialog.h"

/// The timed waveform page's settings dialog: the same design and behaviour as
/// DataWaveSettingsDialog, acting on that page.
class TimedWaveSettingsDialog : public DataWaveSettingsDialog {
  Q_OBJECT
 public:
  explicit TimedWaveSettingsDialog(WavePage& page, QWidget* parent = nullptr);
};
