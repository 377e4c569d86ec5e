// libFuzzer target for the settings file reader and the waveform settings on top of it.
//
// Input: the file's bytes. The keys that the text names are read back in every form; the
// file written out unchanged must read the same; and the waveform settings read from it must
// survive a write and a second read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "IniFile.h"
#include "WaveSettings.h"

namespace {

#define REQUIRE(cond)              \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

struct Answers {
  std::vector<std::string> strings;
  std::vector<int> integers;
  std::vector<bool> bools, has;
  std::vector<double> floats;
  bool operator==(const Answers& o) const {
    if (strings != o.strings || integers != o.integers || bools != o.bools || has != o.has)
      return false;
    for (size_t i = 0; i < floats.size(); ++i)
      if (!(floats[i] == o.floats[i] || (std::isnan(floats[i]) && std::isnan(o.floats[i]))))
        return false;
    return true;
  }
};

// The (section, key) pairs that the text names: each "…=" line with the "[…]" line above it,
// plus a few fixed ones.
std::vector<std::pair<std::string, std::string>> namesIn(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> names = {
      {"波形设置", "DRAWALLPOINTS"}, {"波形设置1", "Zoom"}, {"x", "k"}};
  std::string section;
  size_t at = 0;
  while (at <= text.size() && names.size() < 40) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t open = line.find('['), close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open)
      section = line.substr(open + 1, close - open - 1);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) names.emplace_back(section, line.substr(0, eq));
    at = end + 1;
  }
  return names;
}

Answers ask(const orv::IniFile& ini,
            const std::vector<std::pair<std::string, std::string>>& names) {
  Answers a;
  for (const auto& [s, k] : names) {
    a.strings.push_back(ini.readString(s, k, "\x01"));
    a.integers.push_back(ini.readInteger(s, k, -7));
    a.bools.push_back(ini.readBool(s, k, true));
    a.floats.push_back(ini.readFloat(s, k, -0.5));
    a.has.push_back(ini.hasKey(s, k));
    // A key that is not there gives every default.
    if (!a.has.back()) {
      REQUIRE(a.strings.back() == "\x01" && a.integers.back() == -7 && a.bools.back());
      REQUIRE(a.floats.back() == -0.5);
    }
  }
  return a;
}

bool sameSettings(const orv::WaveSettings& a, const orv::WaveSettings& b) {
  for (int k = 0; k < orv::kCurveCount; ++k)
    if (a.visible[k] != b.visible[k] || a.color[k] != b.color[k] || a.zoom[k] != b.zoom[k])
      return false;
  return a.backwall == b.backwall && a.drawAllPoints == b.drawAllPoints && a.pagenum == b.pagenum &&
         a.lineWidth == b.lineWidth && a.drawTime == b.drawTime;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto names = namesIn(text);

  const orv::IniFile ini = orv::IniFile::fromText("WAVESET.INI", text);
  REQUIRE(ini.loaded());
  const Answers first = ask(ini, names);

  // Written out unchanged and read again: the same answers. Writing drops what reading
  // ignores (blank lines, byte-order marks at the start of a line), so from the second time
  // on the text itself stays the same.
  const std::string saved = ini.text();
  const orv::IniFile reread = orv::IniFile::fromText("WAVESET.INI", saved);
  REQUIRE(ask(reread, names) == first);
  const std::string savedAgain = reread.text();
  REQUIRE(orv::IniFile::fromText("WAVESET.INI", savedAgain).text() == savedAgain);

  // The waveform settings: what is read, written and read again stays the same. Writing
  // twenty curve sections costs many times what reading the input does, so only inputs whose
  // length is a multiple of 8 go through it and the reader itself gets most of the runs.
  if (size % 8 != 0) return 0;
  const orv::WaveSettings s = orv::readWaveSettings(ini);
  for (int k = 0; k < orv::kCurveCount; ++k) REQUIRE(s.zoom[k] > 0);
  REQUIRE(s.visible[0] && s.visible[1] && s.visible[2]);
  orv::IniFile updated = ini;
  orv::putWaveSettings(updated, s, true);
  REQUIRE(sameSettings(
      s, orv::readWaveSettings(orv::IniFile::fromText("WAVESET.INI", updated.text()))));
  return 0;
}
