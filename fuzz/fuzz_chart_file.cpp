// libFuzzer target for the chart file loader.
//
// Input: byte 0 chooses the form. With bit 0 clear the rest is the whole file; with it set the
// rest is a body, wrapped in a header with its length and a trailer with its checksum, so that
// the body's layout is reached instead of stopping at the checksum. A load that succeeds must
// give a chart that the writer saves and the loader reads back bit for bit; one that fails must
// leave an empty store and a message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ChartFile.h"
#include "SampleStore.h"

namespace {

#define REQUIRE(cond)              \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

// A stream over bytes in memory, as the loader reads a file.
struct Stream {
  explicit Stream(const std::string& bytes)
      : f(bytes.empty() ? std::tmpfile()
                        : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb")) {
    REQUIRE(f != nullptr);
  }
  ~Stream() { std::fclose(f); }
  std::FILE* f;
};

void putLe(uint8_t* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The file's checksum: FNV-1a over the body, from the file format's own starting value.
uint64_t checksum(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameChart(const orv::ChartInfo& a, const orv::SampleStore& sa, const orv::ChartInfo& b,
               const orv::SampleStore& sb) {
  if (a.curves.size() != b.curves.size() || a.legendVisible != b.legendVisible ||
      a.legendLastValues != b.legendLastValues || a.background != b.background)
    return false;
  for (const auto& [x, y] : {std::pair{&a.bottom, &b.bottom}, std::pair{&a.left, &b.left}})
    if (x->automatic != y->automatic || !sameBits(x->min, y->min) || !sameBits(x->max, y->max))
      return false;
  for (size_t k = 0; k < a.curves.size(); ++k) {
    const orv::ChartCurveInfo &p = a.curves[k], &q = b.curves[k];
    if (p.title != q.title || p.color != q.color || p.visible != q.visible ||
        p.drawAllPoints != q.drawAllPoints || p.marks != q.marks || p.lineWidth != q.lineWidth)
      return false;
  }
  for (int k = 0; k < orv::SampleStore::kCurves; ++k) {
    if (sa.size(k) != sb.size(k)) return false;
    for (size_t i = 0; i < sa.size(k); ++i)
      if (!sameBits(sa.x(k, i), sb.x(k, i)) || !sameBits(sa.y(k, i), sb.y(k, i))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  std::string file;
  if (data[0] & 1) {
    uint8_t header[24] = {'O', 'R', 'V', 'C', 'H', 'A', 'R', 'T'};
    putLe(header + 8, orv::kChartFileVersion, 4);
    putLe(header + 16, size - 1, 8);
    uint8_t trailer[8];
    putLe(trailer, checksum(data + 1, size - 1), 8);
    file.assign(reinterpret_cast<const char*>(header), sizeof header);
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    file.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  } else {
    file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }

  orv::ChartInfo info;
  orv::SampleStore store;
  std::string error;
  bool loaded;
  {
    Stream in(file);
    loaded = orv::readChartFile(in.f, &info, &store, &error);
  }
  if (!loaded) {
    REQUIRE(!error.empty());
    REQUIRE(store.totalPoints() == 0);
    return 0;
  }
  REQUIRE(info.curves.size() == static_cast<size_t>(orv::kChartCurves));
  for (int k = 0; k < orv::SampleStore::kCurves; ++k) {
    const orv::ChartCurveInfo& c = info.curves[k];
    REQUIRE(c.lineWidth >= 1 && c.lineWidth <= 255 && c.color <= 0xFFFFFF);
    for (size_t i = 1; i < store.size(k); ++i) REQUIRE(store.x(k, i - 1) <= store.x(k, i));
  }

  // Saved and loaded again: the same chart, bit for bit.
  char* saved = nullptr;
  size_t savedSize = 0;
  std::FILE* out = open_memstream(&saved, &savedSize);
  REQUIRE(out != nullptr);
  REQUIRE(orv::writeChartFile(out, info, store));
  REQUIRE(std::fclose(out) == 0);
  const std::string again(saved, savedSize);
  std::free(saved);
  orv::ChartInfo info2;
  orv::SampleStore store2;
  Stream in(again);
  REQUIRE(orv::readChartFile(in.f, &info2, &store2, &error));
  REQUIRE(sameChart(info, store, info2, store2));
  return 0;
}
