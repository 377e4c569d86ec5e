/*
 * Tests that writeChartFile and readChartFile carry a chart's curve settings, axes, legend,
 * background and sample points through a file unchanged. They also check that damaged or foreign
 * files are refused with a readable message and leave the caller's point store empty. Each test
 * gets its own temporary folder. The fixture fills a ChartInfo and a SampleStore, which the tests
 * write, corrupt byte by byte or compare with a reference file kept with the tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ChartFile.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

class ChartFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the run's random seed and the test name, so tests and runs never share
    // or clobber each other's files; TearDown removes the whole folder.
    dir = fs::temp_directory_path() /
          ("chartfile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // The reader rejects a file whose curve count differs from kChartCurves, so the fixture always
    // starts with exactly that many curves.
    info.curves.resize(kChartCurves);
    for (int k = 0; k < kChartCurves; ++k) {
      ChartCurveInfo& c = info.curves[k];
      // Curve 4 gets a non-ASCII title so the round trip proves multi-byte UTF-8 text survives,
      // including its byte length.
      c.title = k == 4 ? "横滚角" : "Series" + std::to_string(k + 1);
      // Every curve gets a different colour: for k = 19 the product is 0x010203 × 20 = 0x14283C,
      // and no byte carries into the next.
      c.color = 0x010203u * static_cast<uint32_t>(k + 1);
      // Visibility is off for curves 0, 3, 6, … while drawAllPoints and marks are each set on one
      // curve only, so a swapped flag shows up in the comparison.
      c.visible = k % 3 != 0;
      c.drawAllPoints = k == 2;
      c.marks = k == 5;
      // Line widths cycle 1, 2, 3, so every width appears at least once.
      c.lineWidth = 1 + k % 3;
    }
    // Fields are {automatic, min, max}: a manual bottom axis from 1500 to 3000 against an
    // automatic left axis.
    info.bottom = {false, 1500, 3000};
    info.left = {true, -2, 2};
    info.legendVisible = false;
    info.legendLastValues = true;
    info.background = 0x123456;
    // Curve 0 gets 3000 points plus one with a fractional x and a negative y, and curve 19 gets
    // five points; curves 1 to 18 stay empty, so empty curves are round-tripped too.
    for (int i = 1; i <= 3000; ++i) store.appendPoint(0, i, i * 0.5);
    store.appendPoint(0, 3000.7, -1.25);
    for (int i = 0; i < 5; ++i) store.appendPoint(19, i * 2 + 0.25, 1e6f);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Reads the whole file as raw bytes; a missing file yields an empty vector.
  std::vector<char> bytes(const std::string& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Writes the bytes in binary mode, replacing any file already at that path.
  void put(const std::string& p, const std::vector<char>& b) const {
    std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  }

  fs::path dir;
  ChartInfo info;
  SampleStore store;
};

// Every x and y must come back with exact equality, not just close, because the file stores the
// values without rounding them.
TEST_F(ChartFileTest, RoundTripKeepsEverything) {
  std::string err;
  ASSERT_TRUE(writeChartFile(path("a.tee"), info, store, &err)) << err;
  ChartInfo back;
  SampleStore points;
  ASSERT_TRUE(readChartFile(path("a.tee"), &back, &points, &err)) << err;

  ASSERT_EQ(kChartCurves, static_cast<int>(back.curves.size()));
  for (int k = 0; k < kChartCurves; ++k) {
    const ChartCurveInfo &a = info.curves[k], &b = back.curves[k];
    EXPECT_EQ(a.title, b.title) << k;
    EXPECT_EQ(a.color, b.color) << k;
    EXPECT_EQ(a.visible, b.visible) << k;
    EXPECT_EQ(a.drawAllPoints, b.drawAllPoints) << k;
    EXPECT_EQ(a.marks, b.marks) << k;
    EXPECT_EQ(a.lineWidth, b.lineWidth) << k;
    ASSERT_EQ(store.size(k), points.size(k)) << k;
    for (size_t i = 0; i < store.size(k); ++i) {
      ASSERT_EQ(store.x(k, i), points.x(k, i));
      ASSERT_EQ(store.y(k, i), points.y(k, i));
    }
  }
  EXPECT_FALSE(back.bottom.automatic);
  EXPECT_EQ(1500, back.bottom.min);
  EXPECT_EQ(3000, back.bottom.max);
  EXPECT_TRUE(back.left.automatic);
  EXPECT_FALSE(back.legendVisible);
  EXPECT_TRUE(back.legendLastValues);
  EXPECT_EQ(0x123456u, back.background);
  // A successful save leaves no ".part" file next to the target.
  EXPECT_FALSE(fs::exists(path("a.tee.part")));
}

// The old content is far longer than a chart file, so a read that succeeds proves no tail of the
// old bytes is left after the new data.
TEST_F(ChartFileTest, SavingReplacesAnExistingFile) {
  put(path("a.tee"), std::vector<char>(100000, 'x'));
  std::string err;
  ASSERT_TRUE(writeChartFile(path("a.tee"), info, store, &err)) << err;
  ChartInfo back;
  SampleStore points;
  EXPECT_TRUE(readChartFile(path("a.tee"), &back, &points, &err)) << err;
}

// Each case starts from a good file, changes it in one way and expects the read to fail with a
// message containing the given text.
TEST_F(ChartFileTest, RefusesForeignTruncatedDamagedAndShortFiles) {
  std::string err;
  ASSERT_TRUE(writeChartFile(path("good.tee"), info, store, &err));
  const std::vector<char> good = bytes(path("good.tee"));

  // A copy of the chart with one curve fewer gives a well-formed file that is refused only because
  // of its curve count.
  ChartInfo nineteen = info;
  nineteen.curves.pop_back();
  ASSERT_TRUE(writeChartFile(path("short.tee"), nineteen, store, &err));

  // Copies the good bytes and applies one change, so each case damages a fresh copy.
  auto edit = [&](auto f) {
    std::vector<char> b = good;
    f(b);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<char> content;
    const char* message;  // part of the text the user sees
  } cases[] = {
      {"empty file", {}, "不是本程序的波形图文件"},
      {"text file", edit([](auto& b) {
         // Replaces the whole content with a short text line, which does not start like a chart
         // file.
         b.assign({'[', 'a', ']', '\n'});
       }),
       "不是本程序"},
      {"PNG picture", edit([](auto& b) { std::copy_n("\x89PNG\r\n\x1a\n", 8, b.begin()); }),
       "不是本程序"},
      {"header only", edit([](auto& b) { b.resize(20); }), "不完整"},
      {"cut in the points", edit([](auto& b) { b.resize(b.size() / 2); }), "不完整"},
      {"last byte missing", edit([](auto& b) { b.pop_back(); }), "不完整"},
      {"extra bytes", edit([](auto& b) { b.push_back(0); }), "损坏"},
      {"flipped point byte", edit([](auto& b) { b[b.size() / 2] ^= 0x10; }), "校验和不符"},
      {"flipped title length", edit([](auto& b) { b[24 + 45] ^= 0x01; }), "校验和不符"},
      {"flipped checksum", edit([](auto& b) { b.back() ^= 0x80; }), "校验和不符"},
      {"newer version", edit([](auto& b) { b[8] = 2; }), "版本 2"},
      {"nineteen curves", bytes(path("short.tee")), "有 19 条曲线，需要 20 条"},
  };
  for (const Case& c : cases) {
    put(path("bad.tee"), c.content);
    ChartInfo back;
    SampleStore points;
    // A point is put in before the read, so the check below proves a failed read empties the store
    // rather than leaving it part filled.
    points.appendPoint(3, 1, 1);  // whatever the caller passed is not left half filled
    std::string msg;
    EXPECT_FALSE(readChartFile(path("bad.tee"), &back, &points, &msg)) << c.what;
    EXPECT_NE(std::string::npos, msg.find(c.message)) << c.what << ": " << msg;
    EXPECT_EQ(0u, points.totalPoints()) << c.what;
  }
  ChartInfo back;
  SampleStore points;
  std::string msg;
  // A path that does not exist fails with the could-not-open message instead of the
  // not-a-chart-file one.
  EXPECT_FALSE(readChartFile(path("missing.tee"), &back, &points, &msg));
  EXPECT_NE(std::string::npos, msg.find("无法打开")) << msg;
}

// Reads a small reference file, checks chosen values and then writes it again; the copy must match
// the original byte for byte.
TEST_F(ChartFileTest, SmallReferenceFileReadsBackAndIsWrittenByteForByte) {
  // The format is pinned by a file kept with the tests: a change to the writer and the reader
  // together still breaks the files users have saved, and must show up here.
  const std::string reference = ORV_TEST_DATA "/chart/reference.tee";
  ChartInfo back;
  SampleStore points;
  std::string err;
  ASSERT_TRUE(readChartFile(reference, &back, &points, &err)) << err;
  ASSERT_EQ(kChartCurves, static_cast<int>(back.curves.size()));
  const ChartCurveInfo& c0 = back.curves[0];
  EXPECT_EQ("横滚角", c0.title);
  EXPECT_EQ(0x009298u, c0.color);
  EXPECT_TRUE(c0.visible && c0.marks && !c0.drawAllPoints);
  EXPECT_EQ(2, c0.lineWidth);
  const ChartCurveInfo& c19 = back.curves[19];
  EXPECT_EQ("Series20", c19.title);
  EXPECT_EQ(0xFFFFFFu, c19.color);
  EXPECT_TRUE(!c19.visible && c19.drawAllPoints && !c19.marks);
  EXPECT_EQ("Series7", back.curves[6].title);
  ASSERT_EQ(3u, points.size(0));
  EXPECT_EQ(2.5, points.x(0, 2));
  EXPECT_EQ(-1.25f, points.y(0, 1));
  ASSERT_EQ(1u, points.size(19));
  EXPECT_EQ(10, points.x(19, 0));
  EXPECT_EQ(1e6f, points.y(19, 0));
  EXPECT_EQ(4u, points.totalPoints());
  EXPECT_FALSE(back.bottom.automatic);
  EXPECT_EQ(10, back.bottom.max);
  EXPECT_TRUE(back.left.automatic);
  EXPECT_FALSE(back.legendVisible);
  EXPECT_TRUE(back.legendLastValues);
  EXPECT_EQ(0x262626u, back.background);

  // Writing back what was read must give the same bytes, so any change in field order, padding or
  // encoding fails here.
  ASSERT_TRUE(writeChartFile(path("again.tee"), back, points, &err)) << err;
  EXPECT_EQ(bytes(reference), bytes(path("again.tee")));
}

// Saving into a folder that does not exist returns false with the could-not-write message; no
// folder is created.
TEST_F(ChartFileTest, WritingIntoAMissingFolderFails) {
  std::string err;
  EXPECT_FALSE(writeChartFile(path("no/such/dir/a.tee"), info, store, &err));
  EXPECT_NE(std::string::npos, err.find("无法写入")) << err;
}

}  // namespace
