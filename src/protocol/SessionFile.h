#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace orv {

/// A recorded link session: everything read from (and sent to) the link, with arrival times.
///
/// Layout (all numbers little-endian):
///   header  "ORVSESS\0", u16 version (1), u16 flags (0), u64 start time (µs since
///           1970-01-01 UTC), u32 baud, u16 port-name length, the port name (UTF-8)
///   blocks  u8 direction (0 received, 1 sent), u64 time (µs since the start), u32 length,
///           the bytes, u32 check (FNV-1a over direction, time, length and bytes)
/// A block is whole or absent: a reader stops at the first block that is cut short or fails
/// its check, and keeps every block before it.
namespace session {
constexpr char kMagic[8] = {'O', 'R', 'V', 'S', 'E', 'S', 'S', '\0'};
constexpr uint16_t kVersion = 1;
constexpr size_t kFixedHeader = 8 + 2 + 2 + 8 + 4 + 2;
constexpr size_t kBlockHead = 1 + 8 + 4;
constexpr size_t kBlockTail = 4;
/// No pump read is ever this large; a longer block is damage.
constexpr uint32_t kMaxBlock = 64u << 20;
enum Direction : uint8_t { Received = 0, Sent = 1 };

/// True when the first bytes of a file are a session file's magic.
bool hasMagic(const uint8_t* data, size_t n);
/// The block check.
uint32_t blockCheck(uint8_t dir, uint64_t timeUs, const uint8_t* data, uint32_t n);
}  // namespace session

struct SessionInfo {
  uint64_t startUs = 0;  // wall-clock start, µs since the Unix epoch
  uint32_t baud = 0;
  std::string port;
};

/// Writes a session file. Blocks collect in memory until flush(); the owner flushes at least
/// once a second, so a crash loses at most the last second. Each flush also hands the data to
/// the disk (fsync), so a power cut loses no more than a crash does.
class SessionWriter {
 public:
  SessionWriter() = default;
  ~SessionWriter();
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;

  /// Creates the file and writes the header. False with a message on failure.
  bool open(const std::string& utf8Path, const SessionInfo& info, std::string* error);
  /// The same on a stream opened for writing; the writer owns and closes it.
  bool open(std::FILE* file, const SessionInfo& info, std::string* error);
  bool isOpen() const { return m_file != nullptr; }
  /// Adds a block (empty data adds nothing).
  void add(session::Direction dir, uint64_t timeUs, const uint8_t* data, size_t n);
  /// Hands what is buffered to the system. False (with a message) when the write failed;
  /// the file stays valid up to its last whole block.
  bool flush(std::string* error);
  /// Whether flush() waits for the disk (on by default; benchmarks compare both).
  void setSync(bool on) { m_sync = on; }
  /// Flushes and closes. False when the last flush or the close failed.
  bool close(std::string* error);
  /// Bytes in the file after the next flush.
  uint64_t size() const { return m_written + m_buffer.size(); }
  const std::string& path() const { return m_path; }

 private:
  std::FILE* m_file = nullptr;
  std::string m_path;
  std::vector<uint8_t> m_buffer;
  bool m_sync = true;
  uint64_t m_written = 0;
};

/// Reads a session file: an index of its whole blocks, then any block on demand.
class SessionReader {
 public:
  struct Block {
    uint64_t offset;  // of the block's bytes in the file
    uint64_t timeUs;
    uint32_t length;
    uint8_t dir;
  };

  SessionReader() = default;
  ~SessionReader();
  SessionReader(const SessionReader&) = delete;
  SessionReader& operator=(const SessionReader&) = delete;

  /// Told how far indexing got (bytes of the file, and its size); returns false to cancel.
  using Progress = std::function<bool(uint64_t done, uint64_t size)>;

  /// Opens and indexes the file. False when it is no session file at all (error says why);
  /// a damaged or cut-short file opens with the blocks before the damage and damage() set.
  bool open(const std::string& utf8Path, std::string* error);
  /// Calls progress now and then while open() indexes (it may run on any thread).
  void setProgress(Progress progress) { m_progress = std::move(progress); }
  /// open() returned false because progress asked it to stop.
  bool cancelled() const { return m_cancelled; }
  /// What is wrong, in English, for tools whose output is English: the damage when damage()
  /// is set, otherwise why the last open() failed.
  std::string problemInEnglish() const;
  /// The same on a stream opened for reading; the reader owns and closes it.
  bool open(std::FILE* file, std::string* error);
  void close();

  const SessionInfo& info() const { return m_info; }
  const std::vector<Block>& blocks() const { return m_blocks; }
  /// Time of the last whole block (the session's length as far as it can be read).
  uint64_t durationUs() const { return m_blocks.empty() ? 0 : m_blocks.back().timeUs; }
  /// Empty when the file reads to its end; otherwise what is wrong and where.
  const std::string& damage() const { return m_damage; }
  /// Reads block i's bytes into out. False on a read error.
  bool read(size_t i, std::vector<uint8_t>* out);
  /// Index of the first block at or after timeUs (blocks().size() when none).
  size_t blockAt(uint64_t timeUs) const;

 private:
  enum class Problem {
    None,
    Unreadable,
    NotSession,
    ShortHead,
    Version,
    CutShort,
    BadHead,
    BadCheck,
    ReadError,
    Cancelled
  };
  std::FILE* m_file = nullptr;
  SessionInfo m_info;
  std::vector<Block> m_blocks;
  std::string m_damage;
  Problem m_problem = Problem::None;
  uint64_t m_problemOffset = 0;
  uint64_t m_problemValue = 0;  // the block number, or the version
  std::string m_problemDetail;
  Progress m_progress;
  bool m_cancelled = false;
};

}  // namespace orv
