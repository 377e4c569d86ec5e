#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace orv::sim {

/// The simulator's end of the line: a pseudo-terminal that it creates (and keeps usable while
/// the ground station closes and reopens it), or a real serial device. Never blocks.
class SimPort {
 public:
  SimPort() = default;
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;
  ~SimPort();

  /// Creates a pseudo-terminal in raw mode and points linkPath at its device.
  bool openPty(const std::string& linkPath, std::string& error);
  /// Opens a serial device raw 8N1 at any baud rate the driver takes.
  bool openSerial(const std::string& device, int baud, std::string& error);

  int fd() const { return m_fd; }
  bool isOpen() const { return m_fd >= 0; }
  const std::string& devicePath() const { return m_device; }

  /// Bytes the peer wrote: > 0 read, 0 nothing now, -1 the line hung up.
  ssize_t read(uint8_t* buf, size_t n);
  /// Bytes taken (0 while the line is full), or -1 when the line hung up.
  ssize_t write(const uint8_t* data, size_t n);

  /// For a pseudo-terminal that nobody reads: discards output that piled up unread, so that a
  /// ground station opening it later starts with fresh data. Call a few times a second.
  /// Returns true when it discarded something.
  bool dropStaleOutput();

  /// Serial device only: after a hang-up, closes it and tries to open it again.
  bool reopenSerial();

  /// Closes the device (the peer sees a hang-up) and removes the link.
  void close();

 private:
  void closeFds();

  int m_fd = -1;
  int m_slave = -1;  // our own hold on the pseudo-terminal's slave side
  std::string m_device;
  std::string m_link;
  int m_baud = 0;
  int m_fullChecks = 0;
};

/// Raw 8N1, no flow control, at baud (standard or not); false with errno set on failure.
bool configureSerialLine(int fd, int baud);

}  // namespace orv::sim
