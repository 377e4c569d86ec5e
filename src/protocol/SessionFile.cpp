/*
 * Writes and reads a session file: a header (magic, version, start time, baud, port name) followed
 * by blocks of bytes, each tagged with a direction and a microsecond time and closed by a 32-bit
 * check over its head and payload. SessionWriter builds the header and blocks in a buffer and
 * hands them to the file on each flush, optionally syncing to disk. SessionReader checks the
 * header, then walks the blocks once to index each payload's offset, time and length, stopping at
 * the first damaged or cut-short block but keeping those before it; read fetches one payload by
 * seeking, and blockAt finds a block by time.
 */
#include "SessionFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileSystem.h"

namespace orv {

namespace {

// Every number in the file is little-endian, written low byte first; getLE reads them back the
// same way.
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Builds the value from the highest byte down, so bytes {0x34, 0x12} with n = 2 give 0x1234.
uint64_t getLE(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
// Folds each byte in by xor and then multiplies by the prime; passing an earlier result as h
// continues the same hash over a second buffer.
uint32_t fnv(uint32_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

// Uses the platform's 64-bit seek call so that block offsets held as uint64_t can be reached.
bool seekTo(std::FILE* f, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

/// The size of an open file (its position is left at the start); 0 when it cannot be told.
uint64_t sizeOf(std::FILE* f) {
#ifdef _WIN32
  // A failed seek or tell leaves -1, which the test below turns into 0, the same as an empty file.
  const long long end = _fseeki64(f, 0, SEEK_END) == 0 ? _ftelli64(f) : -1;
#else
  const off_t end = fseeko(f, 0, SEEK_END) == 0 ? ftello(f) : -1;
#endif
  std::rewind(f);
  return end > 0 ? uint64_t(end) : 0;
}

// Must run right after the failing call, before anything else can change errno.
std::string errnoText() { return std::strerror(errno); }

}  // namespace

bool session::hasMagic(const uint8_t* data, size_t n) {
  // Shorter input can never match, so memcmp never reads past n.
  return n >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0;
}

// Hashes the same 13 header bytes the writer lays down (direction, 8-byte time, 4-byte length),
// then the payload, so a change to any of them changes the check.
uint32_t session::blockCheck(uint8_t dir, uint64_t timeUs, const uint8_t* data, uint32_t n) {
  uint8_t head[kBlockHead];
  head[0] = dir;
  for (int i = 0; i < 8; ++i) head[1 + i] = uint8_t(timeUs >> (8 * i));
  for (int i = 0; i < 4; ++i) head[9 + i] = uint8_t(n >> (8 * i));
  return fnv(fnv(kFnvOffset, head, sizeof head), data, n);
}

// ---------------------------------------------------------------------------------------------

SessionWriter::~SessionWriter() { close(nullptr); }

bool SessionWriter::open(const std::string& utf8Path, const SessionInfo& info, std::string* error) {
  // Any earlier file is flushed and closed first; the delegated open clears m_path, so the name is
  // stored after it returns, whether or not the header was written.
  close(nullptr);
  std::FILE* file = openFile(utf8Path, "wb");
  if (!file) {
    if (error) *error = errnoText();
    return false;
  }
  const bool ok = open(file, info, error);
  m_path = utf8Path;
  // The new name must survive a power cut as well as the data under it.
  if (ok && m_sync) syncFolderOf(utf8Path);
  return ok;
}

bool SessionWriter::open(std::FILE* file, const SessionInfo& info, std::string* error) {
  close(nullptr);
  m_file = file;
  m_path.clear();
  m_written = 0;
  m_buffer.clear();
  // Header order: magic, version, a zero 16-bit field, start time, baud, port length and port
  // bytes; the reader takes these at offsets 8, 12, 20 and 24.
  m_buffer.insert(m_buffer.end(), session::kMagic, session::kMagic + sizeof session::kMagic);
  put16(m_buffer, session::kVersion);
  put16(m_buffer, 0);
  put64(m_buffer, info.startUs);
  put32(m_buffer, info.baud);
  // The port name is cut to 65535 bytes so that its length fits the 16-bit field.
  const std::string port = info.port.substr(0, 0xFFFF);
  put16(m_buffer, uint16_t(port.size()));
  m_buffer.insert(m_buffer.end(), port.begin(), port.end());
  // The header reaches the file at once; blocks added later wait in m_buffer until the next flush.
  return flush(error);
}

void SessionWriter::add(session::Direction dir, uint64_t timeUs, const uint8_t* data, size_t n) {
  // An empty payload writes nothing, so the writer never produces the zero-length block the reader
  // treats as damage.
  if (!m_file || n == 0) return;
  // A block never exceeds the reader's limit; a larger read becomes several blocks.
  while (n > 0) {
    // Each piece gets its own head and check but the same time; 2.5 × kMaxBlock bytes become three
    // blocks.
    const uint32_t len = uint32_t(std::min<size_t>(n, session::kMaxBlock));
    m_buffer.push_back(dir);
    put64(m_buffer, timeUs);
    put32(m_buffer, len);
    m_buffer.insert(m_buffer.end(), data, data + len);
    put32(m_buffer, session::blockCheck(dir, timeUs, data, len));
    data += len;
    n -= len;
  }
}

bool SessionWriter::flush(std::string* error) {
  if (!m_file) return true;
  if (!m_buffer.empty()) {
    const size_t n = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
    // A short write, a failed fflush or a failed sync all count as failure.
    if (n != m_buffer.size() || std::fflush(m_file) != 0 || (m_sync && !syncFile(m_file))) {
      if (error) *error = errnoText();
      // What was written may end inside a block; a reader stops before it.
      m_written += n;
      m_buffer.clear();
      return false;
    }
    // m_written counts bytes handed to fwrite in both branches, and the buffer is emptied either
    // way, so data from a failed flush is not written again.
    m_written += n;
    m_buffer.clear();
  }
  return true;
}

bool SessionWriter::close(std::string* error) {
  if (!m_file) return true;
  bool ok = flush(error);
  // The flush error, if any, is the one reported; m_file is dropped even when fclose fails.
  if (std::fclose(m_file) != 0 && ok) {
    ok = false;
    if (error) *error = errnoText();
  }
  m_file = nullptr;
  return ok;
}

// ---------------------------------------------------------------------------------------------

SessionReader::~SessionReader() { close(); }

void SessionReader::close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  // Resets every problem field too, which is why the fail lambda in open saves them before calling
  // close.
  m_blocks.clear();
  m_damage.clear();
  m_info = {};
  m_problem = Problem::None;
  m_problemOffset = m_problemValue = 0;
  m_problemDetail.clear();
  m_cancelled = false;
}

std::string SessionReader::problemInEnglish() const {
  // The block number shown is m_problemValue, the 1-based index of the block that stopped the
  // scan.
  const std::string where = " (offset " + std::to_string(m_problemOffset) + ", block " +
                            std::to_string(m_problemValue) + ")";
  switch (m_problem) {
    case Problem::None:
      return std::string();
    case Problem::Unreadable:
      return "cannot open the file: " + m_problemDetail;
    case Problem::NotSession:
      return "not a session file (the header does not match)";
    case Problem::ShortHead:
      return "the session file's header is incomplete";
    case Problem::Version:
      return "session file version " + std::to_string(m_problemValue) +
             " is not supported (this program reads version " + std::to_string(session::kVersion) +
             ")";
    case Problem::CutShort:
      return "the file ends in the middle of its last block" + where;
    case Problem::BadHead:
      return "a damaged block header" + where;
    case Problem::BadCheck:
      return "a block whose check does not match" + where;
    case Problem::ReadError:
      return "read error: " + m_problemDetail;
    case Problem::Cancelled:
      return "cancelled";
  }
  return std::string();
}

bool SessionReader::open(const std::string& utf8Path, std::string* error) {
  close();
  std::FILE* file = openFile(utf8Path, "rb");
  if (!file) {
    m_problemDetail = errnoText();
    m_problem = Problem::Unreadable;
    if (error) *error = "无法打开文件：" + m_problemDetail;
    return false;
  }
  return open(file, error);
}

bool SessionReader::open(std::FILE* file, std::string* error) {
  close();
  auto fail = [&](const std::string& why, Problem problem) {
    // m_problemOffset is not saved, so after a failed open it reads 0; the FILE passed in is
    // closed here, since the reader owns it from the start.
    if (error) *error = why;
    const Problem keep = problem;
    const uint64_t value = m_problemValue;
    const bool cancelled = problem == Problem::Cancelled;
    const std::string detail = m_problemDetail;
    close();
    m_problem = keep;
    m_problemValue = value;
    m_problemDetail = detail;
    m_cancelled = cancelled;
    return false;
  };
  m_file = file;
  // The size is only needed to report progress, and measuring it rewinds the file before the
  // header is read.
  const uint64_t fileSize = m_progress ? sizeOf(m_file) : 0;

  uint8_t head[session::kFixedHeader];
  const size_t got = std::fread(head, 1, sizeof head, m_file);
  // The magic is checked before the length, so input shorter than the magic counts as not a
  // session, while a matching magic with a short header counts as incomplete.
  if (!session::hasMagic(head, got))
    return fail("不是会话记录文件（文件头不符）", Problem::NotSession);
  if (got < sizeof head) return fail("会话记录文件的文件头不完整", Problem::ShortHead);
  const uint16_t version = uint16_t(getLE(head + 8, 2));
  m_problemValue = version;
  if (version != session::kVersion)
    return fail("会话记录文件的版本 " + std::to_string(version) + " 不受支持（本程序读版本 " +
                    std::to_string(session::kVersion) + "）",
                Problem::Version);
  m_info.startUs = getLE(head + 12, 8);
  m_info.baud = uint32_t(getLE(head + 20, 4));
  const uint16_t portLen = uint16_t(getLE(head + 24, 2));
  m_info.port.resize(portLen);
  if (portLen && std::fread(&m_info.port[0], 1, portLen, m_file) != portLen)
    return fail("会话记录文件的文件头不完整", Problem::ShortHead);

  // Index every whole block; stop at the first damaged or cut-short one.
  uint64_t offset = session::kFixedHeader + portLen;
  std::vector<uint8_t> data;
  uint64_t lastTime = 0;
  for (;;) {
    uint8_t bh[session::kBlockHead];
    const size_t n = std::fread(bh, 1, sizeof bh, m_file);
    // Only an end of file exactly between blocks is clean; a partial head falls through to
    // CutShort.
    if (n == 0 && std::feof(m_file)) break;  // the clean end
    // Progress is reported before block 0 and every 4096 blocks after it; a false return abandons
    // the whole open.
    if (m_progress && (m_blocks.size() & 4095) == 0 && !m_progress(offset, fileSize))
      return fail("已取消", Problem::Cancelled);
    auto damaged = [&](Problem p) {
      m_problem = p;
      m_problemOffset = offset;
      m_problemValue = m_blocks.size() + 1;
    };
    const std::string where = "（偏移 " + std::to_string(offset) + "，第 " +
                              std::to_string(m_blocks.size() + 1) + " 块）";
    if (n < sizeof bh) {
      m_damage = "文件在最后一块中途截断" + where;
      damaged(Problem::CutShort);
      break;
    }
    const uint8_t dir = bh[0];
    const uint64_t t = getLE(bh + 1, 8);
    const uint32_t len = uint32_t(getLE(bh + 9, 4));
    // Times must not go backwards, because blockAt binary-searches them.
    if (dir > session::Sent || len == 0 || len > session::kMaxBlock || t < lastTime) {
      m_damage = "数据块头损坏" + where;
      damaged(Problem::BadHead);
      break;
    }
    data.resize(len);
    uint8_t tail[4];
    const size_t nd = std::fread(data.data(), 1, len, m_file);
    // The check is read only after the whole payload arrived.
    const size_t nt = nd == len ? std::fread(tail, 1, 4, m_file) : 0;
    if (nd < len || nt < 4) {
      m_damage = "文件在最后一块中途截断" + where;
      damaged(Problem::CutShort);
      break;
    }
    if (uint32_t(getLE(tail, 4)) != session::blockCheck(dir, t, data.data(), len)) {
      m_damage = "数据块校验失败" + where;
      damaged(Problem::BadCheck);
      break;
    }
    // The stored offset points at the payload, past the block head, so read can seek straight to
    // the bytes.
    m_blocks.push_back({offset + session::kBlockHead, t, len, dir});
    lastTime = t;
    offset += session::kBlockHead + len + session::kBlockTail;
  }
  // Damage ends the scan but open still succeeds with the blocks before it; only a stream error
  // turns it into failure.
  if (std::ferror(m_file)) {
    m_problemDetail = errnoText();
    return fail("读取出错：" + m_problemDetail, Problem::ReadError);
  }
  return true;
}

bool SessionReader::read(size_t i, std::vector<uint8_t>* out) {
  if (!m_file || i >= m_blocks.size()) return false;
  const Block& b = m_blocks[i];
  out->resize(b.length);
  // Every read seeks, because indexing left the position at the end of the file; out is resized
  // even when the read fails.
  return seekTo(m_file, b.offset) && std::fread(out->data(), 1, b.length, m_file) == b.length;
}

size_t SessionReader::blockAt(uint64_t timeUs) const {
  // Returns the first block whose time is at or after timeUs, or the block count when every block
  // is earlier; with equal times the earliest of them is found.
  auto it = std::lower_bound(m_blocks.begin(), m_blocks.end(), timeUs,
                             [](const Block& b, uint64_t t) { return b.timeUs < t; });
  return size_t(it - m_blocks.begin());
}

}  // namespace orv
