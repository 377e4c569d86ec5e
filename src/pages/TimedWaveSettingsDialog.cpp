/*
 * Names the inherited data-waveform settings dialog Form_waveset3; nothing else changes.
 */
#include "TimedWaveSettingsDialog.h"

TimedWaveSettingsDialog::TimedWaveSettingsDialog(WavePage& page, QWidget* parent)
    : DataWaveSettingsDialog(page, parent) {
  setObjectName("Form_waveset3");
}
