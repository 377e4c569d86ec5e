#include "Extensions.h"

namespace dump {

// The user-frame decoder is not wired in yet; the option is parsed so that scripts can rely on
// it. The MAVLink decoder lives in MavlinkExtension.cpp.
std::unique_ptr<DumpExtension> makeUserFrameExtension(const std::string& /*iniPath*/,
                                                      std::string* why) {
  *why = "user-frame decoding is not available in this build";
  return nullptr;
}

}  // namespace dump
