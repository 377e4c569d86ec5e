// Stored and parsed numbers do not follow LC_NUMERIC: the program runs under the user's locale
// (the GUI library switches to it at start), and a comma-decimal locale must not change what is
// written to or read from the settings files.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "IniFile.h"
#include "NumberFormat.h"
#include "WaveSettings.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

const char* const kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"};

/// Switches the whole C locale for one case and back to "C" afterwards.
class CommaLocale {
 public:
  explicit CommaLocale(const char* name) : m_ok(std::setlocale(LC_ALL, name) != nullptr) {}
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("comma-locale-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
};

TEST_F(CommaLocaleTest, TheLocalesReallyUseACommaHere) {
  // Guards the other cases: without the locale data they would pass for the wrong reason.
  for (const char* name : kCommaLocales) {
    CommaLocale locale(name);
    ASSERT_TRUE(locale.ok()) << name << " is missing (Debian package locales-all)";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 0.5);
    EXPECT_STREQ(buf, "0,5") << name;
  }
}

TEST_F(CommaLocaleTest, FormattingAndParsingKeepThePoint) {
  for (const char* name : kCommaLocales) {
    CommaLocale locale(name);
    ASSERT_TRUE(locale.ok()) << name;
    EXPECT_EQ(formatGeneral15(12.34f), "12.3400001525879") << name;
    EXPECT_EQ(formatGeneral15(1.5e-7L), "1.5E-7") << name;
    EXPECT_EQ(formatGeneral15(-1e20L), "-1E20") << name;
    EXPECT_EQ(formatFixed(11.96f, 1), "12.0") << name;
    EXPECT_EQ(formatFixed(12.25, 1), "12.3") << name;
    EXPECT_EQ(formatShortestFloat(0.25f), "0.25") << name;
    double v = 0;
    ASSERT_TRUE(parseDouble("0.25", &v)) << name;
    EXPECT_EQ(v, 0.25) << name;
    ASSERT_TRUE(parseDouble("+1.5", &v)) << name;
    EXPECT_EQ(v, 1.5) << name;
    ASSERT_TRUE(parseDouble("-2e3", &v)) << name;
    EXPECT_EQ(v, -2000) << name;
    for (const char* bad : {"0,25", "", " 1", "1 ", "1.5x", "+-1", "1e999"})
      EXPECT_FALSE(parseDouble(bad, &v)) << name << " '" << bad << "'";
  }
}

TEST(NumberFormat, HugeFixedValuesAreNotCutShort) {
  // 1e300 with two decimals needs more than three hundred characters.
  const std::string text = formatFixed(1e300L, 2);
  ASSERT_GT(text.size(), 300u);
  EXPECT_EQ(text.substr(0, 4), "1000");
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

TEST(NumberFormat, UserSeparatorOnlyReplacesThePoint) {
  EXPECT_EQ(withDecimalSeparator("-12.5", ','), "-12,5");
  EXPECT_EQ(withDecimalSeparator("1.5E-7", ','), "1,5E-7");
  EXPECT_EQ(withDecimalSeparator("100", ','), "100");
  EXPECT_EQ(withDecimalSeparator("0.25", '.'), "0.25");
}

TEST_F(CommaLocaleTest, WaveSettingsRoundTripKeepsFractionalZoom) {
  const std::string file = (dir / "WAVESET.INI").string();
  for (const char* name : kCommaLocales) {
    CommaLocale locale(name);
    ASSERT_TRUE(locale.ok()) << name;
    WaveSettings s;
    s.zoom[0] = 0.5f;
    s.zoom[1] = 2.25f;
    s.zoom[19] = 0.001f;
    ASSERT_TRUE(writeWaveSettings(file, s, false)) << name;
    const std::string text = read(file);
    EXPECT_NE(text.find("Zoom=0.5\r\n"), std::string::npos) << name;
    EXPECT_EQ(text.find("Zoom=0,5"), std::string::npos) << name;
    const WaveSettings back = readWaveSettings(file);
    EXPECT_EQ(back.zoom[0], 0.5f) << name;
    EXPECT_EQ(back.zoom[1], 2.25f) << name;
    EXPECT_EQ(back.zoom[19], 0.001f) << name;
    EXPECT_EQ(back.zoom[2], 1.0f) << name;
  }
}

TEST_F(CommaLocaleTest, FilesWrittenWithACommaStillRead) {
  // Earlier versions wrote the locale's separator; such files keep their values in any locale.
  const std::string file = (dir / "X.INI").string();
  std::ofstream(file, std::ios::binary)
      << "[S]\r\nA=0,5\r\nB=-12,25\r\nC=1,2,3\r\nD=1.5\r\nE=0x10\r\nF=$1F\r\nG=-7\r\nH=1,5.0\r\n";
  for (const char* name : {"C", kCommaLocales[0]}) {
    CommaLocale locale(name);
    ASSERT_TRUE(locale.ok()) << name;
    IniFile ini(file);
    EXPECT_EQ(ini.readFloat("S", "A", 9), 0.5) << name;
    EXPECT_EQ(ini.readFloat("S", "B", 9), -12.25) << name;
    EXPECT_EQ(ini.readFloat("S", "C", 9), 9) << name;  // not a number
    EXPECT_EQ(ini.readFloat("S", "D", 9), 1.5) << name;
    EXPECT_EQ(ini.readFloat("S", "H", 9), 9) << name;
    EXPECT_EQ(ini.readInteger("S", "E", 0), 16) << name;
    EXPECT_EQ(ini.readInteger("S", "F", 0), 31) << name;
    EXPECT_EQ(ini.readInteger("S", "G", 0), -7) << name;
  }
}

}  // namespace
