/*
 * Names the inherited waveform settings dialog Form_waveset3; its behaviour is otherwise
 * unchanged.
 */
#include "Unit_waveset3.h"

TForm_waveset3::TForm_waveset3(WavePage& page, QWidget* parent) : TForm_waveset(page, parent) {
  setObjectName("Form_waveset3");
}
