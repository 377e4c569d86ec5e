#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Extensions.h"
#include "FrameParser.h"

namespace dump {

/// Turns what the parser reports into JSON lines appended to a text buffer: one line per
/// decoded frame, skipped byte and sum error, and the final state on request.
class DumpPrinter : public orv::ParserHooks {
 public:
  DumpPrinter(const orv::Telemetry& telemetry, const orv::AckChannel& ack,
              const std::vector<std::unique_ptr<DumpExtension>>& extensions, std::string& out);

  void skippedByte(uint8_t b) override;
  void sumError(uint8_t first) override;
  void checkedFrame(const uint8_t* frame, size_t len) override;
  /// Called with every checked frame after its line (the GPX track listens here).
  std::function<void(const uint8_t* frame, size_t len)> onFrame;
  bool userFrameEnabled(int k) override;
  void userFrame(const uint8_t* frame, size_t len) override;
  void pidFrame(int n, const int16_t (&values)[9]) override;

  /// The closing line: every telemetry field, the acknowledgement value, the error flag and
  /// the byte count.
  void printState(bool dataError, unsigned long long rxBytes);

 private:
  void frameLine(const uint8_t* frame, const JsonObject& fields);
  JsonObject fieldsOf(uint8_t fn, const uint8_t* payload, int len);

  const orv::Telemetry& m_t;
  const orv::AckChannel& m_ack;
  const std::vector<std::unique_ptr<DumpExtension>>& m_ext;
  std::string& m_out;
  int16_t m_pid[9] = {};
  int m_pidFrame = -1;  // PID frame whose values arrived since the last checked frame
};

}  // namespace dump
