/*
 * Opens a serial device in raw mode: 8 data bits, no parity, one stop bit, no hardware or software
 * flow control, and reads that return at once. A rate with a termios constant is set through
 * tcsetattr. Any other rate is set afterwards by setArbitraryBaud. On each failure the descriptor
 * is closed, *error holds the device and the errno text, and -1 is returned.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dump {
namespace {

// B0 means the rate has no constant here. Rates above 230400 map only where the platform defines
// their constant.
speed_t standardSpeed(unsigned baud) {
  switch (baud) {
    case 50:
      return B50;
    case 75:
      return B75;
    case 110:
      return B110;
    case 134:
      return B134;
    case 150:
      return B150;
    case 200:
      return B200;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
#ifdef B460800
    case 460800:
      return B460800;
#endif
#ifdef B500000
    case 500000:
      return B500000;
#endif
#ifdef B921600
    case 921600:
      return B921600;
#endif
#ifdef B1000000
    case 1000000:
      return B1000000;
#endif
#ifdef B1500000
    case 1500000:
      return B1500000;
#endif
#ifdef B2000000
    case 2000000:
      return B2000000;
#endif
    default:
      return B0;
  }
}

}  // namespace

int openSerialPort(const std::string& device, unsigned baud, std::string* error) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + device + ": " + std::strerror(errno);
    return -1;
  }
  // Closes the descriptor and builds the message from errno, so it must run before anything else
  // can change errno.
  auto fail = [&](const char* what) {
    *error = std::string(what) + " " + device + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  };
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return fail("not a serial port:");
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSTOPB | PARENB | CSIZE);
  tio.c_cflag |= CS8;
#ifdef CRTSCTS
  tio.c_cflag &= ~CRTSCTS;
#endif
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN and VTIME both 0 and O_NONBLOCK set, a read returns whatever is waiting, possibly
  // nothing, without blocking.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = standardSpeed(baud);
  // 115200 maps to B115200 and is set here. 250000 maps to B0, so it is skipped here and left to
  // setArbitraryBaud.
  if (speed != B0) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail("cannot configure");
  // Set last: a later tcsetattr would put the standard rate back.
  if (speed == B0 && !setArbitraryBaud(fd, baud)) {
    *error =
        "cannot set " + std::to_string(baud) + " baud on " + device + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace dump
