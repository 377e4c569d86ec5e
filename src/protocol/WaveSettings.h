#pragma once
#include <cstdint>
#include <string>

#include "WaveFeed.h"

namespace orv {

class IniFile;

/// Colours as the settings files store them: Windows colour values 0x00BBGGRR.
extern const uint32_t kDefaultWaveColors[kCurveCount];
constexpr uint32_t kDefaultWaveBackground = 2500134;  // #262626

/// The display settings of a scrolling waveform page, as WAVESET.INI / WAVESET3.INI hold them.
struct WaveSettings {
  bool visible[kCurveCount] = {};
  uint32_t color[kCurveCount];
  float zoom[kCurveCount];
  uint32_t backwall = kDefaultWaveBackground;
  bool drawAllPoints = false;
  int pagenum = 1500;
  int lineWidth = 1;
  int drawTime = 10;  // only the timed page keeps it ("DRAW_TIME")

  WaveSettings();
};

/// Reads the file's settings; what is missing keeps its default. A zoom factor that is not
/// greater than 0 becomes 1, and curves 0, 1 and 2 are always shown.
WaveSettings readWaveSettings(const std::string& path);
WaveSettings readWaveSettings(const IniFile& ini);

/// Writes every key in the file's order (curve sections first, then "波形设置"); "DRAW_TIME"
/// only when withDrawTime. Other keys already in the file are kept.
bool writeWaveSettings(const std::string& path, const WaveSettings& s, bool withDrawTime,
                       std::string* error = nullptr);
/// The same keys put into a file in memory (saved by the caller).
void putWaveSettings(IniFile& ini, const WaveSettings& s, bool withDrawTime);

}  // namespace orv
