// Kept apart from SerialPort.cpp: the kernel's termios2 header cannot share a translation
// unit with the C library's <termios.h>.
#include <cerrno>

#include "SerialPort.h"

#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace dump {

bool setArbitraryBaud(int fd, unsigned baud) {
  struct termios2 tio;
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace dump

#else

namespace dump {

bool setArbitraryBaud(int, unsigned) {
  errno = EINVAL;
  return false;
}

}  // namespace dump

#endif
