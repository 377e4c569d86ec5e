/*
 * Saves and loads a chart's settings and curve points as one binary file: a 24-byte header, a
 * little-endian body and an 8-byte FNV-1a checksum of that body. Writing goes to a ".part" file,
 * which replaces the target only after every write, flush and close has succeeded. bodyLength must
 * predict byte for byte what the stream writer emits, because the reader rejects any mismatch.
 * Reading checks magic, version and length against the file size, streams the whole body once to
 * verify the checksum, rewinds, and only then parses fields against the bytes left.
 */
#include "ChartFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FileSystem.h"

namespace orv {
namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'C', 'H', 'A', 'R', 'T'};
// Magic, version, a four-byte field written as zero, and the body length.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8;
constexpr size_t kTrailerSize = 8;
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
// Automatic flag, then min and max as doubles.
constexpr size_t kAxisSize = 1 + 8 + 8;
// Each point is an x double and a y float.
constexpr size_t kPointSize = 8 + 4;

// FNV-1a step: XOR in each byte, then multiply. Pass a previous result as h to continue hashing
// over more bytes.
uint64_t fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
  return h;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Little-endian writer that hashes what it writes into the body.
class BodyWriter {
 public:
  explicit BodyWriter(std::FILE* f) : m_f(f) {}
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m_hash = fnv(m_hash, b, n);
    // After the first failed write, no further bytes are written, but they are still hashed. The
    // caller checks ok() once at the end.
    if (m_ok && std::fwrite(b, 1, n, m_f) != n) m_ok = false;
  }
  void u8(uint8_t v) { bytes(&v, 1); }
  void u32(uint32_t v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    bytes(b, 4);
  }
  void u64(uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    bytes(b, 8);
  }
  void f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    u64(u);
  }
  void f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
  }
  uint64_t hash() const { return m_hash; }
  bool ok() const { return m_ok; }

 private:
  std::FILE* m_f;
  uint64_t m_hash = kFnvOffset;
  bool m_ok = true;
};

// Reads the body through a buffer, hashing everything it hands out; never reads past the
// body length that the header announced.
class BodyReader {
 public:
  BodyReader(std::FILE* f, uint64_t length) : m_f(f), m_left(length) {}
  bool bytes(void* out, size_t n) {
    uint8_t* o = static_cast<uint8_t*>(out);
    while (n > 0) {
      // An empty buffer is refilled; refill fails once the announced length is used up or the file
      // ends early.
      if (m_pos == m_len && !refill()) return false;
      size_t take = std::min(n, m_len - m_pos);
      std::memcpy(o, m_buf + m_pos, take);
      m_hash = fnv(m_hash, m_buf + m_pos, take);
      m_pos += take;
      o += take;
      n -= take;
    }
    return true;
  }
  bool u8(uint8_t* v) { return bytes(v, 1); }
  bool u32(uint32_t* v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= uint32_t(b[i]) << (8 * i);
    return true;
  }
  bool u64(uint64_t* v) {
    uint8_t b[8];
    if (!bytes(b, 8)) return false;
    *v = 0;
    for (int i = 0; i < 8; ++i) *v |= uint64_t(b[i]) << (8 * i);
    return true;
  }
  bool f64(double* v) {
    uint64_t u;
    if (!u64(&u)) return false;
    std::memcpy(v, &u, 8);
    return true;
  }
  bool f32(float* v) {
    uint32_t u;
    if (!u32(&u)) return false;
    std::memcpy(v, &u, 4);
    return true;
  }
  /// Body bytes not yet handed out.
  uint64_t remaining() const { return m_left + (m_len - m_pos); }
  uint64_t hash() const { return m_hash; }

 private:
  bool refill() {
    if (m_left == 0) return false;
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof m_buf, m_left));
    m_len = std::fread(m_buf, 1, want, m_f);
    m_pos = 0;
    m_left -= m_len;
    // A short read means the file ended before the announced length, so later reads must fail
    // instead of asking the file again.
    if (m_len < want) m_left = 0;
    return m_len > 0;
  }
  std::FILE* m_f;
  uint64_t m_left;
  uint8_t m_buf[1 << 16];
  size_t m_pos = 0;
  size_t m_len = 0;
  uint64_t m_hash = kFnvOffset;
};

// Must equal exactly what the stream writer emits. For example, one curve titled "ab" with 3
// points gives 44 + 14 + 44 = 102 bytes.
uint64_t bodyLength(const ChartInfo& info, const SampleStore& store) {
  // Background colour, two legend flags, two axes, and the curve count.
  uint64_t n = 4 + 1 + 1 + 2 * kAxisSize + 4;
  for (size_t k = 0; k < info.curves.size(); ++k) {
    // Title length, title bytes, colour, and four flag bytes.
    n += 4 + info.curves[k].title.size() + 4 + 4;
    // The point count, then the points. A curve index beyond the store's curves gets zero points,
    // the same choice the writer makes.
    n += 8 + kPointSize * (k < SampleStore::kCurves ? store.size(static_cast<int>(k)) : 0);
  }
  return n;
}

void putLe(uint8_t* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t getLe(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// Reported for any layout inconsistency. This covers a length that leaves bytes over and every
// parse failure after the checksum passed.
const char* kDamaged = "波形图文件已损坏（内容无效）";

}  // namespace

bool writeChartFile(const std::string& path, const ChartInfo& info, const SampleStore& store,
                    std::string* error) {
  const std::string temp = path + ".part";
  File f(openFile(temp, "wb"));
  if (!f) {
    if (error) *error = "无法写入文件：" + path;
    return false;
  }
  // Uses full 64 KiB buffering, since the body is written in many small pieces.
  std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 16);
  bool ok = writeChartFile(f.get(), info, store);
  // Releasing the pointer first keeps the File destructor from closing the stream a second time.
  // fclose runs even when the writes already failed, and a close error, such as a failed final
  // flush, also counts as a failure.
  ok = std::fclose(f.release()) == 0 && ok;
  // On any failure the partial file is removed and the existing target stays as it was.
  if (!ok || !replaceFile(temp, path)) {
    removeFile(temp);
    if (error) *error = "无法写入文件：" + path;
    return false;
  }
  return true;
}

bool writeChartFile(std::FILE* file, const ChartInfo& info, const SampleStore& store) {
  uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic, 8);
  putLe(header + 8, kChartFileVersion, 4);
  // The reader never checks these four bytes.
  putLe(header + 12, 0, 4);
  putLe(header + 16, bodyLength(info, store), 8);
  bool ok = std::fwrite(header, 1, kHeaderSize, file) == kHeaderSize;

  BodyWriter w(file);
  w.u32(info.background);
  w.u8(info.legendVisible);
  w.u8(info.legendLastValues);
  for (const ChartAxisInfo* a : {&info.bottom, &info.left}) {
    w.u8(a->automatic);
    w.f64(a->min);
    w.f64(a->max);
  }
  w.u32(static_cast<uint32_t>(info.curves.size()));
  for (size_t k = 0; k < info.curves.size(); ++k) {
    const ChartCurveInfo& c = info.curves[k];
    w.u32(static_cast<uint32_t>(c.title.size()));
    w.bytes(c.title.data(), c.title.size());
    // Only the 0xRRGGBB bits are stored.
    w.u32(c.color & 0xFFFFFF);
    w.u8(c.visible);
    w.u8(c.drawAllPoints);
    w.u8(c.marks);
    // Clamped into one byte, 1…255; the reader turns a stored 0 back into 1.
    w.u8(static_cast<uint8_t>(std::max(1, std::min(255, c.lineWidth))));
    const int curve = static_cast<int>(k);
    const size_t n = k < SampleStore::kCurves ? store.size(curve) : 0;
    w.u64(n);
    for (size_t i = 0; i < n; ++i) {
      w.f64(store.x(curve, i));
      w.f32(store.y(curve, i));
    }
  }
  uint8_t trailer[kTrailerSize];
  putLe(trailer, w.hash(), 8);
  ok = ok && w.ok() && std::fwrite(trailer, 1, kTrailerSize, file) == kTrailerSize;
  // The flush result is folded in, so buffered bytes that never reach the file still report
  // failure.
  return std::fflush(file) == 0 && ok;
}

bool readChartFile(const std::string& path, ChartInfo* info, SampleStore* store,
                   std::string* error) {
  File f(openFile(path, "rb"));
  if (!f) {
    if (error) *error = "无法打开文件：" + path;
    // The store is emptied even though the stream was never opened, matching the stream reader's
    // fail path.
    store->clear();
    return false;
  }
  return readChartFile(f.get(), info, store, error);
}

bool readChartFile(std::FILE* file, ChartInfo* info, SampleStore* store, std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    store->clear();
    return false;
  };
  store->clear();
  *info = ChartInfo{};

  std::fseek(file, 0, SEEK_END);
  const long fileSize = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  uint8_t header[kHeaderSize];
  // An empty file, or an ftell error (-1), reads nothing and is reported as a foreign file.
  const size_t got = fileSize > 0 ? std::fread(header, 1, kHeaderSize, file) : 0;
  if (got < 8 || std::memcmp(header, kMagic, 8) != 0) return fail("不是本程序的波形图文件");
  if (got < kHeaderSize) return fail("波形图文件不完整（被截断）");
  const uint32_t version = static_cast<uint32_t>(getLe(header + 8, 4));
  if (version != kChartFileVersion)
    return fail("波形图文件的版本 " + std::to_string(version) + " 不受支持");
  const uint64_t length = getLe(header + 16, 8);
  // No underflow here. A file shorter than 24 bytes has already failed the got < kHeaderSize
  // check, because fread returned fewer bytes.
  const uint64_t available = static_cast<uint64_t>(fileSize) - kHeaderSize;
  if (available < kTrailerSize || length > available - kTrailerSize)
    return fail("波形图文件不完整（被截断）");
  // A length shorter than the bytes present leaves extra data, which counts as damage, not
  // truncation.
  if (length != available - kTrailerSize) return fail(kDamaged);

  // Check the whole body first, so that a damaged file is reported as such rather than by
  // whatever part of the layout the damage happens to upset.
  {
    BodyReader check(file, length);
    uint8_t chunk[4096];
    while (check.remaining() > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, check.remaining()));
      // Fails only if the file yields fewer bytes than its size promised, for example when it
      // shrank after ftell.
      if (!check.bytes(chunk, n)) return fail("波形图文件不完整（被截断）");
    }
    uint8_t trailer[kTrailerSize];
    if (std::fread(trailer, 1, kTrailerSize, file) != kTrailerSize)
      return fail("波形图文件不完整（被截断）");
    if (getLe(trailer, 8) != check.hash()) return fail("波形图文件已损坏（校验和不符）");
  }
  // The check pass consumed the body and the trailer, so the stream goes back to the first body
  // byte for the real parse.
  std::fseek(file, static_cast<long>(kHeaderSize), SEEK_SET);

  BodyReader r(file, length);
  uint8_t legendVisible = 0, lastValues = 0;
  if (!r.u32(&info->background) || !r.u8(&legendVisible) || !r.u8(&lastValues))
    return fail(kDamaged);
  info->legendVisible = legendVisible != 0;
  info->legendLastValues = lastValues != 0;
  for (ChartAxisInfo* a : {&info->bottom, &info->left}) {
    uint8_t automatic = 0;
    if (!r.u8(&automatic) || !r.f64(&a->min) || !r.f64(&a->max)) return fail(kDamaged);
    a->automatic = automatic != 0;
  }
  uint32_t count = 0;
  // Every curve needs at least 20 bytes: title length, colour, flags and point count. This caps
  // the loop count by the bytes actually present.
  if (!r.u32(&count) || count > r.remaining() / (4 + 4 + 4 + 8)) return fail(kDamaged);
  for (uint32_t k = 0; k < count; ++k) {
    ChartCurveInfo c;
    uint32_t titleLength = 0;
    // Bounding the title by the remaining bytes keeps resize from allocating more than the file
    // could supply.
    if (!r.u32(&titleLength) || titleLength > r.remaining()) return fail(kDamaged);
    c.title.resize(titleLength);
    uint8_t flags[4];
    uint64_t points = 0;
    if (!r.bytes(&c.title[0], titleLength) || !r.u32(&c.color) || !r.bytes(flags, 4) ||
        !r.u64(&points) || points > r.remaining() / kPointSize)
      return fail(kDamaged);
    c.color &= 0xFFFFFF;
    c.visible = flags[0] != 0;
    c.drawAllPoints = flags[1] != 0;
    c.marks = flags[2] != 0;
    // A stored width of 0 becomes 1.
    c.lineWidth = std::max<int>(1, flags[3]);
    double lastX = -INFINITY;
    for (uint64_t i = 0; i < points; ++i) {
      double x;
      float y;
      if (!r.f64(&x) || !r.f32(&y)) return fail(kDamaged);
      if (!(x >= lastX)) return fail(kDamaged);  // written in order; NaN fails too
      lastX = x;
      // Curves beyond the store's range are parsed and checked, but their points are dropped.
      if (k < SampleStore::kCurves) store->appendPoint(static_cast<int>(k), x, y);
    }
    info->curves.push_back(std::move(c));
  }
  // Bytes left after the last curve mean the layout does not match the length.
  if (r.remaining() != 0) return fail(kDamaged);
  // Checked last, so a damaged file is reported as damaged rather than as a wrong curve count.
  if (count != static_cast<uint32_t>(kChartCurves))
    return fail("波形图文件有 " + std::to_string(count) + " 条曲线，需要 " +
                std::to_string(kChartCurves) + " 条");
  return true;
}

}  // namespace orv
