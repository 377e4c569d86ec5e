/*
 * Tests IniFile: typed reads with defaults, names matched without regard to case, and saving in
 * CRLF with a blank line after each section. It also checks that comments, lines before the first
 * section and key order are kept, and that multi-line values are escaped. Further checks cover
 * stray UTF-8 byte order marks, and a save that goes through a temporary file and leaves the old
 * file whole when it fails. The fixture gives each test its own temporary folder, and
 * formatFixed's rounding is checked at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "IniFile.h"
#include "NumberFormat.h"

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("orv_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string path(const char* name) const { return (m_dir / name).string(); }
  void write(const std::string& p, const std::string& text) {
    // Binary mode, so that the CRLF bytes written by save are compared exactly as they are on
    // disk.
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path m_dir;
};

// readInteger accepts "$1F" as hex (31) and negative numbers. It returns the default for text with
// trailing junk ("12a") and for values too large for an int. UTF-8 section names match too.
TEST_F(IniFileTest, ReadsTypedValuesWithDefaults) {
  write(path("a.ini"),
        "[COM_SET]\r\nCOM_Name=COM3\r\nCOM_Baud=4\r\n[Data_Check]\nEnable=0\n"
        "[波形设置7]\nZoom=0.25\ncolor=9998848\n[X]\nbad=12a\nhex=$1F\nneg=-7\nbig=99999999999\n");
  orv::IniFile ini(path("a.ini"));
  ASSERT_TRUE(ini.loaded());
  struct {
    const char* section;
    const char* key;
    int def;
    int expected;
  } ints[] = {
      {"COM_SET", "COM_Baud", 0, 4},
      {"com_set", "com_baud", 0, 4},  // names ignore case
      {"COM_SET", "Missing", 17, 17},
      {"Nope", "COM_Baud", 3, 3},
      {"X", "bad", 5, 5},
      {"X", "hex", 0, 31},
      {"X", "neg", 0, -7},
      {"X", "big", 9, 9},
      {"波形设置7", "color", 0, 9998848},
  };
  for (auto c : ints)
    EXPECT_EQ(ini.readInteger(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(ini.readString("COM_SET", "COM_Name", "COM1"), "COM3");
  EXPECT_EQ(ini.readString("COM_SET", "Other", "COM1"), "COM1");
  // readBool returns the stored 0 as false, and returns the default when the section is missing.
  EXPECT_FALSE(ini.readBool("Data_Check", "Enable", true));
  EXPECT_TRUE(ini.readBool("MAVLINK", "Enable", true));
  EXPECT_DOUBLE_EQ(ini.readFloat("波形设置7", "Zoom", 1.0), 0.25);
  EXPECT_DOUBLE_EQ(ini.readFloat("X", "bad", 1.5), 1.5);
}

// With no file, loaded() is false and reads give defaults. save creates the file with sections in
// the order they were first written, each followed by a blank line, and writes 0.1f as "0.1".
TEST_F(IniFileTest, MissingFileGivesDefaultsAndSaveCreatesIt) {
  const std::string p = path("new.ini");
  orv::IniFile ini(p);
  EXPECT_FALSE(ini.loaded());
  EXPECT_EQ(ini.readInteger("LINK", "Mode", 0), 0);
  ini.writeInteger("LINK", "Mode", 2);
  ini.writeString("COM_SET", "COM_Name", "/dev/ttyUSB0");
  ini.writeBool("Data_Check", "Enable", true);
  ini.writeFloat("波形设置0", "Zoom", 0.1f);
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(read(p),
            "[LINK]\r\nMode=2\r\n\r\n[COM_SET]\r\nCOM_Name=/dev/ttyUSB0\r\n\r\n"
            "[Data_Check]\r\nEnable=1\r\n\r\n[波形设置0]\r\nZoom=0.1\r\n\r\n");
  orv::IniFile again(p);
  EXPECT_FLOAT_EQ(static_cast<float>(again.readFloat("波形设置0", "Zoom", 1)), 0.1f);
}

// An existing key is changed on its own line, a new key goes after the last key of its section,
// and a new section goes at the end. The LF input comes back as CRLF.
TEST_F(IniFileTest, UpdatesKeysInPlaceAndKeepsForeignContent) {
  const std::string p = path("keep.ini");
  write(p, "; written by hand\n[A]\nx=1\n; note\ny=2\n[B]\nz=3\n");
  orv::IniFile ini(p);
  ini.writeInteger("a", "Y", 20);  // same key, other case: updated where it stands
  ini.writeInteger("A", "w", 4);   // new key: end of its section
  ini.writeInteger("C", "v", 5);   // new section: end of the file
  ASSERT_TRUE(ini.save());
  // A comment stays between the keys it stood between.
  EXPECT_EQ(read(p),
            "; written by hand\r\n[A]\r\nx=1\r\n; note\r\ny=20\r\nw=4\r\n\r\n[B]\r\nz=3\r\n\r\n"
            "[C]\r\nv=5\r\n\r\n");
}

TEST_F(IniFileTest, KeyLinesBeforeTheFirstSectionAreKeptOnSave) {
  const std::string p = path("head.ini");
  write(p, "loose=1\r\n; note\r\n[A]\r\nx=1\r\n");
  orv::IniFile ini(p);
  ini.writeInteger("A", "x", 2);
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(read(p), "loose=1\r\n; note\r\n[A]\r\nx=2\r\n\r\n");
}

// A folder with the ".tmp" name makes save fail before the old file is touched, so the file keeps
// its bytes and the error text is set.
TEST_F(IniFileTest, FailedSaveLeavesTheOldFileWhole) {
  const std::string p = path("old.ini");
  write(p, "[A]\r\nx=1\r\n");
  orv::IniFile ini(p);
  ini.writeInteger("A", "x", 2);
  // A folder where the temporary file would go makes the write fail.
  fs::create_directories(p + ".tmp");
  std::string error;
  EXPECT_FALSE(ini.save(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read(p), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, ValuesWithLineBreaksReadBackWholeAndDoNotBreakTheFile) {
  const std::string p = path("multi.ini");
  struct {
    const char* value;
    const char* written;  // the line's text after '='
  } cases[] = {
      // Single-line values are written exactly as given, backslashes included.
      {"AA AF 01", "AA AF 01"},
      {R"(\\.\COM10)", R"(\\.\COM10)"},
      {R"(C:\new\rate)", R"(C:\new\rate)"},
      {"\"one side", "\"one side"},
      {"", ""},
      // Line breaks and the escape character inside them are escaped in quotes.
      {"[接收设置]\r\nRX=0", R"("[接收设置]\r\nRX=0")"},
      {"a\nb\rc\\n", R"("a\nb\rc\\n")"},
      {"\r\n", R"("\r\n")"},
      // A value that already looks quoted is quoted once more, so it reads back the same.
      {"\"quoted\"", R"(""quoted"")"},
  };
  {
    orv::IniFile ini(p);
    int n = 0;
    for (auto c : cases) ini.writeString("发送设置", "K" + std::to_string(n++), c.value);
    ini.writeBool("接收设置", "RX", true);
    ASSERT_TRUE(ini.save());
  }
  std::string expected = "[发送设置]\r\n";
  int n = 0;
  for (auto c : cases) expected += "K" + std::to_string(n++) + "=" + c.written + "\r\n";
  expected += "\r\n[接收设置]\r\nRX=1\r\n\r\n";
  EXPECT_EQ(read(p), expected);
  orv::IniFile again(p);
  n = 0;
  for (auto c : cases)
    EXPECT_EQ(again.readString("发送设置", "K" + std::to_string(n++), "?"), c.value) << c.written;
  // Written raw, the first value would have added a section line and an "RX=0" key; quoted, it
  // leaves the real RX=1 as the one that is read.
  EXPECT_TRUE(again.readBool("接收设置", "RX", false));  // the text "RX=0" became no key
}

TEST_F(IniFileTest, StrayByteOrderMarksReadTheSameAfterASave) {
  // Files joined by editors carry UTF-8 marks at the start of later lines, sometimes twice,
  // or next to a name. Each reads as nothing, before and after a save.
  const std::string bom = "\xEF\xBB\xBF";
  struct {
    const char* what;
    std::string text;
    const char* section;  // where key k=1 stands
  } cases[] = {
      {"doubled at the start", bom + bom + "[A]\nk=1\n", "A"},
      {"on a later section line", "; c\n" + bom + "[A]\nk=1\n", "A"},
      {"before a key", "[A]\n" + bom + "k=1\n", "A"},
      {"around a key", "[A]\n  " + bom + " " + bom + " k " + bom + "=1\n", "A"},
      {"after blanks before a section", "[A]\nx=0\n  " + bom + "[B]\nk=1\n", "B"},
  };
  for (const auto& c : cases) {
    // fromText parses a string as if loaded from the named file, and text() gives what save would
    // write; a second parse of that text must read the same and produce identical text.
    const orv::IniFile first = orv::IniFile::fromText("a.ini", c.text);
    const std::string section = c.section;
    EXPECT_EQ(first.readInteger(section, "k", 0), 1) << c.what;
    const orv::IniFile again = orv::IniFile::fromText("a.ini", first.text());
    EXPECT_EQ(again.readInteger(section, "k", 0), 1) << c.what;
    EXPECT_EQ(again.text(), first.text()) << c.what;
  }
}

TEST_F(IniFileTest, QuotedValuesWrittenByHandKeepUnknownEscapes) {
  // In hand-written quoted values, an unknown escape such as \t or \x stays as backslash plus
  // letter. In y the quote after the backslash still closes the value, and a lone quote reads as
  // itself.
  write(path("hand.ini"), "[A]\nx=\"C:\\temp\\x\"\ny=\"a\\\"\nz=\"\n");
  orv::IniFile ini(path("hand.ini"));
  EXPECT_EQ(ini.readString("A", "x", ""), "C:\\temp\\x");
  EXPECT_EQ(ini.readString("A", "y", ""), "a\\");
  EXPECT_EQ(ini.readString("A", "z", ""), "\"");
}

}  // namespace

TEST(FormatFixed, RoundsHalvesAwayFromZeroOnTheExactValue) {
  struct {
    long double v;
    int dec;
    const char* text;
  } cases[] = {{11.96f, 1, "12.0"}, {0.0L, 1, "0.0"},   {12.25f, 1, "12.3"},
               {12.35f, 1, "12.4"}, {-0.04L, 1, "0.0"}, {-1.25L, 1, "-1.3"},
               {9.99L, 1, "10.0"},  {2.5L, 0, "3"},     {123.456L, 2, "123.46"},
               {0.125L, 2, "0.13"}};
  for (auto c : cases) EXPECT_EQ(orv::formatFixed(c.v, c.dec), c.text) << static_cast<double>(c.v);
}
