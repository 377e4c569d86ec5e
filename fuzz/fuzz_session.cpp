// libFuzzer target for the session file reader.
//
// Input: byte 0 selects the mode. Even: the rest is a whole file, read as it stands (the magic
// and version are put in front when bit 1 is set, so that most inputs reach the blocks).
// Odd: the rest is cut into blocks (length byte, then bytes) that are written with the writer,
// read back and compared, then the file is cut at a position taken from the input.
//
// The reader must never crash, never index a block beyond the file, keep times in order, read
// every block it indexed, and give back exactly what the writer wrote.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SessionFile.h"

namespace {

#define REQUIRE(cond)              \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

const std::string& path() {
  static const std::string p = "/tmp/fuzz_session_" + std::to_string(getpid()) + ".orvs";
  return p;
}

void writeFile(const uint8_t* data, size_t n) {
  std::FILE* f = std::fopen(path().c_str(), "wb");
  REQUIRE(f);
  if (n) REQUIRE(std::fwrite(data, 1, n, f) == n);
  std::fclose(f);
}

/// Opens the file and checks the reader's promises; returns the blocks it read.
std::vector<std::vector<uint8_t>> readChecked(size_t fileSize) {
  orv::SessionReader r;
  std::string error;
  std::vector<std::vector<uint8_t>> out;
  if (!r.open(path(), &error)) {
    REQUIRE(!error.empty());
    return out;
  }
  uint64_t last = 0;
  std::vector<uint8_t> data;
  for (size_t i = 0; i < r.blocks().size(); ++i) {
    const auto& b = r.blocks()[i];
    REQUIRE(b.offset + b.length + orv::session::kBlockTail <= fileSize);
    REQUIRE(b.timeUs >= last);
    REQUIRE(b.dir <= orv::session::Sent);
    last = b.timeUs;
    REQUIRE(r.read(i, &data));
    REQUIRE(data.size() == b.length);
    out.push_back(data);
  }
  REQUIRE(r.durationUs() == last);
  if (!r.blocks().empty()) REQUIRE(r.blockAt(last) <= r.blocks().size() - 1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if ((mode & 1) == 0) {
    std::vector<uint8_t> file;
    if (mode & 2) {
      file.assign(orv::session::kMagic, orv::session::kMagic + 8);
      file.push_back(1);
      file.push_back(0);
    }
    file.insert(file.end(), data, data + size);
    writeFile(file.data(), file.size());
    readChecked(file.size());
    return 0;
  }

  // Round trip through the writer.
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<uint8_t> dirs;
  size_t i = 0;
  while (i < size) {
    const size_t len = std::min<size_t>(data[i] & 0x7F, size - i - 1);
    const uint8_t dir = data[i] >> 7;
    ++i;
    if (len == 0) continue;  // empty blocks are not written
    blocks.emplace_back(data + i, data + i + len);
    dirs.push_back(dir);
    i += len;
  }
  {
    orv::SessionWriter w;
    std::string error;
    REQUIRE(w.open(
        path(),
        {123, 115200, std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 20))},
        &error));
    for (size_t k = 0; k < blocks.size(); ++k)
      w.add(orv::session::Direction(dirs[k]), k * 1000, blocks[k].data(), blocks[k].size());
    REQUIRE(w.close(&error));
  }
  std::FILE* f = std::fopen(path().c_str(), "rb");
  REQUIRE(f);
  std::vector<uint8_t> file;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
  std::fclose(f);
  REQUIRE(readChecked(file.size()) == blocks);
  // Cut: every block before the cut, and nothing invented.
  const size_t cut = size ? (size_t(data[size - 1]) * 131) % (file.size() + 1) : 0;
  writeFile(file.data(), cut);
  const auto kept = readChecked(cut);
  REQUIRE(kept.size() <= blocks.size());
  for (size_t k = 0; k < kept.size(); ++k) REQUIRE(kept[k] == blocks[k]);
  return 0;
}
