#pragma once
#include "Unit_waveset.h"

/// The timed waveform page's settings dialog: the same design and behaviour as
/// TForm_waveset, acting on that page.
class TForm_waveset3 : public TForm_waveset {
  Q_OBJECT
 public:
  explicit TForm_waveset3(WavePage& page, QWidget* parent = nullptr);
};
