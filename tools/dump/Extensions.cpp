// --user-config: the advanced receive page's user-frame decoding, configured from its settings
// file. The MAVLink decoder lives in MavlinkExtension.cpp.
#include "Extensions.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "IniFile.h"
#include "UserFrames.h"

namespace dump {
namespace {

// Decodes the configured user frames into telemetry.USER_DATA. As fields it reports only the slots
// the decoder stored into during this frame, which it learns through the listener callback.
class UserFrameExtension : public DumpExtension, private orv::UserValueListener {
 public:
  UserFrameExtension(const orv::UserFrameConfig& config, orv::Telemetry& telemetry)
      : m_t(telemetry) {
    m_dec.setConfig(config);
  }
  bool decodesUserFrame(int k) const override { return m_dec.enabled(k); }
  void userFrameFields(const uint8_t* frame, size_t len, JsonObject& fields) override {
    // Reset for each frame so slots stored by earlier frames are not reported again.
    m_fed.fill(false);
    orv::UserFrameOutputs out;
    out.USER_DATA = m_t.USER_DATA;
    out.listener = this;
    m_dec.decode(frame, len, out);
    // Slots count from zero but are named from one: slot 0 prints as USER_DATA1, with the value
    // now held in the telemetry.
    for (int s = 0; s < orv::kUserSlotCount; ++s)
      if (m_fed[static_cast<size_t>(s)])
        fields.addFloat("USER_DATA" + std::to_string(s + 1), m_t.USER_DATA[s]);
  }

 private:
  void userValueStored(int slot) override { m_fed[static_cast<size_t>(slot)] = true; }

  orv::UserFrameDecoder m_dec;
  orv::Telemetry& m_t;
  std::array<bool, orv::kUserSlotCount> m_fed{};
};

}  // namespace

std::unique_ptr<DumpExtension> makeUserFrameExtension(const std::string& iniPath,
                                                      orv::Telemetry& telemetry, std::string* why) {
  std::error_code ec;
  const orv::IniFile ini(iniPath);
  // A directory path is rejected even if the INI reader reports it loaded. is_directory's error
  // goes into ec and counts as not a directory. why must not be null.
  if (!ini.loaded() || std::filesystem::is_directory(iniPath, ec)) {
    *why = "cannot read " + iniPath;
    return nullptr;
  }
  return std::make_unique<UserFrameExtension>(orv::readUserFrameConfig(ini), telemetry);
}

}  // namespace dump
