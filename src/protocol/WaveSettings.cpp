/*
 * Maps WaveSettings to and from the INI sections of a waveform page: one numbered section per
 * curve with its visibility, colour and zoom, and the "波形设置" section for the page-wide values.
 * Reading starts from the struct's defaults, so each missing key keeps its default.
 */
#include "WaveSettings.h"

#include "IniFile.h"

namespace orv {
namespace {

const std::string kMain = "波形设置";

std::string curveSection(int k) { return kMain + std::to_string(k); }

}  // namespace

const uint32_t kDefaultWaveColors[kCurveCount] = {
    9998848,  8126626,  45041,   9654043,  4605669,  6196224,  2031794, 2866523, 14408448, 11316396,
    12562944, 11304133, 4637427, 12683379, 10135797, 12177560, 2705119, 8968111, 16777117, 16777215,
};

WaveSettings::WaveSettings() {
  for (int k = 0; k < kCurveCount; ++k) {
    color[k] = kDefaultWaveColors[k];
    zoom[k] = 1.0f;
  }
}

WaveSettings readWaveSettings(const std::string& path) { return readWaveSettings(IniFile(path)); }

WaveSettings readWaveSettings(const IniFile& ini) {
  WaveSettings s;
  for (int k = 0; k < kCurveCount; ++k) {
    const std::string sec = curveSection(k);
    s.visible[k] = ini.readBool(sec, "Visable", false);
    s.color[k] = static_cast<uint32_t>(
        ini.readInteger(sec, "color", static_cast<int>(kDefaultWaveColors[k])));
    const float z = static_cast<float>(ini.readFloat(sec, "Zoom", 1.0));
    // Zero, negative and NaN zoom factors all fail z > 0 and fall back to 1.
    s.zoom[k] = z > 0 ? z : 1.0f;
  }
  // This runs after the file was read, so the first three curves show whatever their Visable keys
  // say.
  for (int k = 0; k < 3; ++k) s.visible[k] = true;
  s.backwall = static_cast<uint32_t>(
      ini.readInteger(kMain, "backwall_color", static_cast<int>(kDefaultWaveBackground)));
  s.drawAllPoints = ini.readBool(kMain, "DrawAllPoints", false);
  s.pagenum = ini.readInteger(kMain, "WAVE_PAGENUM", 1500);
  s.lineWidth = ini.readInteger(kMain, "LINE_WITH", 1);
  s.drawTime = ini.readInteger(kMain, "DRAW_TIME", 10);
  return s;
}

bool writeWaveSettings(const std::string& path, const WaveSettings& s, bool withDrawTime,
                       std::string* error) {
  // The file is loaded into an IniFile, the keys are put over it and save's result and reason are
  // returned.
  IniFile ini(path);
  putWaveSettings(ini, s, withDrawTime);
  return ini.save(error);
}

// Colours are stored as the signed 32-bit numbers they are read as: a file that holds a
// negative one gets the same number back, not an unsigned one that no longer reads.
static long long asStored(uint32_t colour) { return static_cast<int32_t>(colour); }

void putWaveSettings(IniFile& ini, const WaveSettings& s, bool withDrawTime) {
  for (int k = 0; k < kCurveCount; ++k) {
    const std::string sec = curveSection(k);
    ini.writeBool(sec, "Visable", s.visible[k]);
    // asStored turns 0xFFFFFFFF back into -1, the number such a file held.
    ini.writeInteger(sec, "color", asStored(s.color[k]));
    ini.writeFloat(sec, "Zoom", s.zoom[k]);
  }
  ini.writeInteger(kMain, "backwall_color", asStored(s.backwall));
  ini.writeBool(kMain, "DrawAllPoints", s.drawAllPoints);
  ini.writeInteger(kMain, "WAVE_PAGENUM", s.pagenum);
  ini.writeInteger(kMain, "LINE_WITH", s.lineWidth);
  if (withDrawTime) ini.writeInteger(kMain, "DRAW_TIME", s.drawTime);
}

}  // namespace orv
