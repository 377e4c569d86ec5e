/*
 * Checks that a session recording survives a round trip and reads back as far as it stays intact.
 * Each test writes records with `SessionWriter` and reads them back with `SessionReader`. On disk
 * the layout is a fixed header, the port name, then per block `kBlockHead` bytes, the payload and
 * four trailing check bytes. Other tests truncate the file, flip single bytes or hand the reader
 * foreign or incomplete files. They then check how many whole blocks survive and whether
 * `damage()` reports anything.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SessionFile.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

// One recorded chunk as the tests compare it: its direction, its time stamp in the writer's units
// and its raw payload bytes.
struct Rec {
  session::Direction dir;
  uint64_t t;
  std::string bytes;
};

class SessionFileTest : public ::testing::Test {
 protected:
  // The random seed and the test name together give each test its own directory, so files from
  // different tests or runs never collide; `TearDown` deletes it again.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("session-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The header is always start 1700000000123456, baud 921600 and port "/dev/ttyUSB0", which later
  // tests rely on for the header length. `EXPECT` rather than `ASSERT` lets a failed open still
  // return the path.
  std::string write(const std::vector<Rec>& recs, const std::string& name = "s.orvs") {
    const std::string path = (dir / name).string();
    SessionWriter w;
    std::string error;
    EXPECT_TRUE(w.open(path, {1700000000123456ull, 921600, "/dev/ttyUSB0"}, &error)) << error;
    for (const Rec& r : recs)
      w.add(r.dir, r.t, reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size());
    EXPECT_TRUE(w.close(&error)) << error;
    return path;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Reads every block in index order and pairs each payload with that block's own direction and
  // time, giving a `Rec` list directly comparable to what was written.
  static std::vector<Rec> readAll(SessionReader& r) {
    std::vector<Rec> out;
    std::vector<uint8_t> data;
    for (size_t i = 0; i < r.blocks().size(); ++i) {
      EXPECT_TRUE(r.read(i, &data));
      out.push_back({session::Direction(r.blocks()[i].dir), r.blocks()[i].timeUs,
                     std::string(data.begin(), data.end())});
    }
    return out;
  }

  fs::path dir;
  // The records cover a time of zero, two blocks with the same time 40000, a 300-byte payload, a
  // one-byte zero payload and a time above the signed 32-bit range.
  const std::vector<Rec> recs = {
      {session::Received, 0, std::string("\xAA\xAA\x01\x02\x00\x00", 6)},
      {session::Sent, 12, "AA AF"},
      {session::Received, 40000, std::string(300, '\x55')},
      {session::Received, 40000, std::string(1, '\0')},
      {session::Received, 3000000000ull, "late"},
  };
};

// Gives `EXPECT_EQ` the equality it needs to compare whole `Rec` vectors.
bool operator==(const Rec& a, const Rec& b) {
  return a.dir == b.dir && a.t == b.t && a.bytes == b.bytes;
}

TEST_F(SessionFileTest, WhatIsWrittenReadsBackWithItsHeader) {
  const std::string path = write(recs);
  SessionReader r;
  std::string error;
  ASSERT_TRUE(r.open(path, &error)) << error;
  EXPECT_EQ(r.info().startUs, 1700000000123456ull);
  EXPECT_EQ(r.info().baud, 921600u);
  EXPECT_EQ(r.info().port, "/dev/ttyUSB0");
  EXPECT_TRUE(r.damage().empty()) << r.damage();
  EXPECT_EQ(readAll(r), recs);
  EXPECT_EQ(r.durationUs(), 3000000000ull);
  // Seeking finds the first block at or after a time.
  EXPECT_EQ(r.blockAt(0), 0u);
  // Block 1 lies at 12, so 13 skips to block 2 at 40000. 40000 itself lands on the first of the
  // two blocks sharing that time, and 40001 skips both to block 4.
  EXPECT_EQ(r.blockAt(13), 2u);
  EXPECT_EQ(r.blockAt(40000), 2u);
  EXPECT_EQ(r.blockAt(40001), 4u);
  // A time after the last block yields the block count, 5, one past the last index.
  EXPECT_EQ(r.blockAt(3000000001ull), 5u);
}

TEST_F(SessionFileTest, FileCutAnywhereKeepsEveryWholeBlockBeforeTheCut) {
  const std::string full = slurp(write(recs));
  // Where each block ends in the file.
  std::vector<size_t> ends;
  // The header is `kFixedHeader` plus the 12 bytes of the port name. Each block then adds its
  // head, its payload and 4 check bytes; the first ends at `kFixedHeader + 12 + kBlockHead + 10`.
  size_t at = session::kFixedHeader + std::string("/dev/ttyUSB0").size();
  for (const Rec& r : recs) ends.push_back(at += session::kBlockHead + r.bytes.size() + 4);
  ASSERT_EQ(ends.back(), full.size());
  const std::string cut = (dir / "cut.orvs").string();
  for (size_t n = session::kFixedHeader + 12; n < full.size(); ++n) {
    spit(cut, full.substr(0, n));
    SessionReader r;
    std::string error;
    ASSERT_TRUE(r.open(cut, &error)) << n << ": " << error;
    // Counts the block ends at or before `n`; a cut exactly at `ends[0]` keeps 1 block, and one
    // byte earlier keeps none.
    const size_t whole = size_t(std::upper_bound(ends.begin(), ends.end(), n) - ends.begin());
    ASSERT_EQ(r.blocks().size(), whole) << "cut at " << n;
    EXPECT_EQ(readAll(r), std::vector<Rec>(recs.begin(), recs.begin() + whole));
    // A cut exactly at a block's end is indistinguishable from a clean end.
    const bool atBoundary =
        std::binary_search(ends.begin(), ends.end(), n) || n == session::kFixedHeader + 12;
    EXPECT_EQ(r.damage().empty(), atBoundary) << "cut at " << n << ": " << r.damage();
  }
}

TEST_F(SessionFileTest, DamagedBytesStopTheReadingAtTheDamagedBlock) {
  const std::string full = slurp(write(recs));
  const size_t header = session::kFixedHeader + 12;
  // Skips the header and the first two blocks, whose payloads are 6 and 5 bytes, each followed by
  // 4 check bytes.
  const size_t block3 = header + (session::kBlockHead + 6 + 4) + (session::kBlockHead + 5 + 4);
  struct Case {
    const char* what;
    size_t offset;
    size_t blocksKept;
  };
  const Case cases[] = {
      {"direction byte of the first block", header, 0},
      {"payload byte of the second block",
       header + session::kBlockHead + 6 + 4 + session::kBlockHead + 2, 1},
      {"length of the third block", block3 + 9 + 3, 2},
      {"check of the third block", block3 + session::kBlockHead + 300, 2},
  };
  const std::string bad = (dir / "bad.orvs").string();
  for (const Case& c : cases) {
    std::string bytes = full;
    // Flipping one bit makes exactly one byte differ. The reader must still open the file but stop
    // before the damaged block.
    bytes[c.offset] = char(bytes[c.offset] ^ 0x40);
    spit(bad, bytes);
    SessionReader r;
    std::string error;
    ASSERT_TRUE(r.open(bad, &error)) << c.what << ": " << error;
    EXPECT_EQ(r.blocks().size(), c.blocksKept) << c.what;
    EXPECT_FALSE(r.damage().empty()) << c.what;
  }
}

TEST_F(SessionFileTest, FilesThatAreNoSessionAreRefusedWithAReason) {
  std::string header = slurp(write({}));
  std::string newer = header;
  // Offset 8 is where this test places the format version, and the case below expects version 2 to
  // be refused.
  newer[8] = 2;
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty file", "", "不是会话记录文件"},
      {"raw capture", "\xAA\xAA\x01\x0D", "不是会话记录文件"},
      {"header cut short", header.substr(0, 15), "不完整"},
      {"port name cut short", header.substr(0, header.size() - 3), "不完整"},
      {"newer version", newer, "版本 2 不受支持"},
  };
  const std::string path = (dir / "x.orvs").string();
  for (const Case& c : cases) {
    spit(path, c.bytes);
    SessionReader r;
    std::string error;
    EXPECT_FALSE(r.open(path, &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  SessionReader r;
  std::string error;
  EXPECT_FALSE(r.open((dir / "missing.orvs").string(), &error));
  EXPECT_NE(error.find("无法打开"), std::string::npos) << error;
  // A session without any block is a valid, empty session.
  ASSERT_TRUE(r.open(write({}, "empty.orvs"), &error)) << error;
  EXPECT_TRUE(r.blocks().empty());
  EXPECT_TRUE(r.damage().empty());
}

TEST_F(SessionFileTest, FlushedBlocksAreInTheFileWhileRecordingGoesOn) {
  const std::string path = (dir / "live.orvs").string();
  SessionWriter w;
  std::string error;
  ASSERT_TRUE(w.open(path, {1, 115200, "p"}, &error));
  w.add(session::Received, 5, reinterpret_cast<const uint8_t*>("abc"), 3);
  ASSERT_TRUE(w.flush(&error));
  w.add(session::Received, 6, reinterpret_cast<const uint8_t*>("def"), 3);  // not yet flushed
  SessionReader r;
  ASSERT_TRUE(r.open(path, &error)) << error;
  ASSERT_EQ(r.blocks().size(), 1u);
  EXPECT_TRUE(r.damage().empty());
  // `size()` counts the block still held by the writer, one head plus 3 payload and 4 check bytes
  // beyond what the flush put in the file.
  EXPECT_EQ(w.size(), fs::file_size(path) + session::kBlockHead + 3 + 4);
}

}  // namespace
