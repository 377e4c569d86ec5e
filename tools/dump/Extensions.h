#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "JsonLine.h"
#include "Telemetry.h"

namespace dump {

/// A decoder that rides along with the frame parser: MAVLink messages and user frames plug in
/// here. Each may print lines of its own and adds its part to the final state line.
class DumpExtension {
 public:
  virtual ~DumpExtension() = default;
  /// Every chunk, after the frame parser has seen it (the order of the receive pump).
  virtual void chunk(const uint8_t* /*data*/, size_t /*n*/, std::string& /*out*/) {}
  /// Whether this extension decodes user frame k (function 0xF1 + k).
  virtual bool decodesUserFrame(int /*k*/) const { return false; }
  /// Fields of a user frame it decodes (frame: header to sum).
  virtual void userFrameFields(const uint8_t* /*frame*/, size_t /*len*/, JsonObject& /*fields*/) {}
  /// Members it adds to the final state line.
  virtual void addState(JsonObject& /*state*/) const {}
};

/// The MAVLink decoder, or null with the reason in *why when this build has none.
std::unique_ptr<DumpExtension> makeMavlinkExtension(std::string* why);
/// The user-frame decoder configured from an RX2SET.INI file, or null with the reason in *why.
/// Decoded values go into telemetry.USER_DATA, as the ground station stores them.
std::unique_ptr<DumpExtension> makeUserFrameExtension(const std::string& iniPath,
                                                      orv::Telemetry& telemetry, std::string* why);

}  // namespace dump
