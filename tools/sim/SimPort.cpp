#include "SimPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace orv::sim {

namespace {

constexpr int kFullInput = 4000;  // the slave's line discipline holds at most 4095 bytes

std::string describe(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

SimPort::~SimPort() { close(); }

bool SimPort::openPty(const std::string& linkPath, std::string& error) {
  m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m_fd < 0) {
    error = describe("posix_openpt");
    return false;
  }
  if (grantpt(m_fd) != 0 || unlockpt(m_fd) != 0) {
    error = describe("unlockpt");
    closeFds();
    return false;
  }
  char name[PATH_MAX];
  if (ptsname_r(m_fd, name, sizeof name) != 0) {
    error = describe("ptsname");
    closeFds();
    return false;
  }
  m_device = name;
  // Holding the slave open ourselves keeps the master usable while the ground station has
  // the port closed (otherwise every read on the master fails with EIO), and keeps the raw
  // settings below from being reset between its sessions.
  m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m_slave < 0) {
    error = describe(m_device);
    closeFds();
    return false;
  }
  termios tio;
  if (tcgetattr(m_slave, &tio) == 0) {
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    tcsetattr(m_slave, TCSANOW, &tio);
  }

  struct stat st;
  if (lstat(linkPath.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = linkPath + " is a directory";
      closeFds();
      return false;
    }
    ::unlink(linkPath.c_str());
  }
  if (symlink(name, linkPath.c_str()) != 0) {
    error = describe("symlink " + linkPath);
    closeFds();
    return false;
  }
  m_link = linkPath;
  return true;
}

bool SimPort::openSerial(const std::string& device, int baud, std::string& error) {
  m_device = device;
  m_baud = baud;
  m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m_fd < 0) {
    error = describe(device);
    return false;
  }
  if (!configureSerialLine(m_fd, baud)) {
    error = describe(device + " at " + std::to_string(baud) + " baud");
    closeFds();
    return false;
  }
  tcflush(m_fd, TCIOFLUSH);
  return true;
}

ssize_t SimPort::read(uint8_t* buf, size_t n) {
  if (m_fd < 0) return -1;
  const ssize_t got = ::read(m_fd, buf, n);
  if (got > 0) return got;
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;  // EIO or end of file: nobody on the other side any more
}

ssize_t SimPort::write(const uint8_t* data, size_t n) {
  if (m_fd < 0) return -1;
  const ssize_t put = ::write(m_fd, data, n);
  if (put >= 0) return put;
  if (errno == EAGAIN || errno == EINTR) return 0;
  return -1;
}

bool SimPort::dropStaleOutput() {
  if (m_slave < 0) return false;
  int pending = 0;
  if (ioctl(m_slave, FIONREAD, &pending) != 0) return false;
  // A ground station reads every few tens of milliseconds; input that stays full over two
  // checks has no reader.
  m_fullChecks = pending >= kFullInput ? m_fullChecks + 1 : 0;
  if (m_fullChecks < 2) return false;
  m_fullChecks = 0;
  tcflush(m_slave, TCIFLUSH);
  // A reader that died without closing cleanly may have left the line exclusive, which
  // would keep the next ground station out; with no reader there is nothing to protect.
  ioctl(m_slave, TIOCNXCL);
  return true;
}

bool SimPort::reopenSerial() {
  if (m_slave >= 0 || m_device.empty()) return false;
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  m_fd = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m_fd < 0) return false;
  if (!configureSerialLine(m_fd, m_baud)) {
    closeFds();
    return false;
  }
  return true;
}

void SimPort::closeFds() {
  if (m_fd >= 0) ::close(m_fd);
  if (m_slave >= 0) ::close(m_slave);
  m_fd = m_slave = -1;
}

void SimPort::close() {
  closeFds();
  if (!m_link.empty()) {
    // Only our own link: another instance may have taken the name over since.
    char target[PATH_MAX];
    const ssize_t n = readlink(m_link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == m_device) {
      ::unlink(m_link.c_str());
    }
    m_link.clear();
  }
}

}  // namespace orv::sim
