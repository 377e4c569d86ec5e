// libFuzzer target for the session file reader.
//
// Input: byte 0 selects the mode. Even: the rest is a whole file, read as it stands (the magic
// and version are put in front when bit 1 is set, so that most inputs reach the blocks).
// Odd: the rest is cut into blocks (length byte with the direction in its top bit, then the
// bytes) that are written with the writer, read back and compared; then the file is cut at a
// position taken from the input and read again.
//
// The reader must never crash, never index a block beyond the file, keep times in order, read
// every block it indexed, and give back exactly what the writer wrote.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SessionFile.h"

namespace {

#define REQUIRE(cond)              \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

/// Reads a file image through the reader and checks its promises; returns the blocks read.
std::vector<std::vector<uint8_t>> readChecked(std::vector<uint8_t> image) {
  std::vector<std::vector<uint8_t>> out;
  image.push_back(0);  // fmemopen needs a non-empty buffer; the stream's size excludes this
  std::FILE* f = fmemopen(image.data(), image.size() - 1, "rb");
  if (!f) return out;  // an empty image
  orv::SessionReader r;
  std::string error;
  if (!r.open(f, &error)) {
    REQUIRE(!error.empty());
    return out;
  }
  uint64_t last = 0;
  std::vector<uint8_t> data;
  for (size_t i = 0; i < r.blocks().size(); ++i) {
    const auto& b = r.blocks()[i];
    REQUIRE(b.offset + b.length + orv::session::kBlockTail <= image.size() - 1);
    REQUIRE(b.timeUs >= last);
    REQUIRE(b.dir <= orv::session::Sent);
    last = b.timeUs;
    REQUIRE(r.read(i, &data));
    REQUIRE(data.size() == b.length);
    out.push_back(data);
  }
  REQUIRE(r.durationUs() == last);
  if (!r.blocks().empty()) REQUIRE(r.blockAt(last) < r.blocks().size());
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
    readChecked(file);
    return 0;
  }

  // Round trip through the writer.
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<uint8_t> dirs;
  for (size_t i = 0; i < size;) {
    const size_t len = std::min<size_t>(data[i] & 0x7F, size - i - 1);
    const uint8_t dir = data[i] >> 7;
    ++i;
    if (len == 0) continue;  // empty blocks are not written
    blocks.emplace_back(data + i, data + i + len);
    dirs.push_back(dir);
    i += len;
  }
  char* buf = nullptr;
  size_t bufSize = 0;
  std::FILE* mem = open_memstream(&buf, &bufSize);
  REQUIRE(mem);
  {
    orv::SessionWriter w;
    std::string error;
    const std::string port(reinterpret_cast<const char*>(data), std::min<size_t>(size, 20));
    REQUIRE(w.open(mem, {123, 115200, port}, &error));
    for (size_t k = 0; k < blocks.size(); ++k)
      w.add(orv::session::Direction(dirs[k]), k * 1000, blocks[k].data(), blocks[k].size());
    REQUIRE(w.close(&error));
  }
  const std::vector<uint8_t> file(buf, buf + bufSize);
  std::free(buf);
  REQUIRE(readChecked(file) == blocks);
  // Cut: every block before the cut, and nothing invented.
  const size_t cut = size ? (size_t(data[size - 1]) * 131) % (file.size() + 1) : 0;
  const auto kept = readChecked(std::vector<uint8_t>(file.begin(), file.begin() + cut));
  REQUIRE(kept.size() <= blocks.size());
  for (size_t k = 0; k < kept.size(); ++k) REQUIRE(kept[k] == blocks[k]);
  return 0;
}
