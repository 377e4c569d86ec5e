// Kept apart: the kernel's termios2 header cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "SimPort.h"

namespace orv::sim {

bool configureSerialLine(int fd, int baud) {
  struct termios2 tio;
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_iflag = 0;  // no break handling, parity marking, CR/NL mapping or software flow
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= BOTHER | CS8 | CREAD | CLOCAL;
  tio.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
  tio.c_cflag |= static_cast<tcflag_t>(BOTHER) << IBSHIFT;
  tio.c_ispeed = static_cast<speed_t>(baud);
  tio.c_ospeed = static_cast<speed_t>(baud);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace orv::sim
