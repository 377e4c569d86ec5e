#include "Extensions.h"

namespace dump {

// Neither decoder is wired in yet; the options are parsed so that scripts can rely on them.
std::unique_ptr<DumpExtension> makeMavlinkExtension(std::string* why) {
  *why = "MAVLink decoding is not available in this build";
  return nullptr;
}

std::unique_ptr<DumpExtension> makeUserFrameExtension(const std::string& /*iniPath*/,
                                                      std::string* why) {
  *why = "user-frame decoding is not available in this build";
  return nullptr;
}

}  // namespace dump
