#pragma once
#include <string>

namespace dump {

/// Opens a serial device for raw reading at the given rate, 8N1, no flow control, no
/// blocking. Rates without a standard constant are set through the kernel's arbitrary-rate
/// call on Linux. Returns the descriptor, or -1 with the reason in *error.
int openSerialPort(const std::string& device, unsigned baud, std::string* error);

/// Sets an arbitrary rate on an open terminal; false (errno set) when the system refuses.
bool setArbitraryBaud(int fd, unsigned baud);

}  // namespace dump
