#pragma once
#include <cstddef>
#include <cstdint>

namespace orv {

/// Which telemetry frame just completed, for the spreadsheet recording trigger.
enum class CsvTrigger { Status, Senser };

/// The narrow interface through which the receive parser reaches the rest of the program.
/// Every method has a do-nothing default so that tools can listen to what they need.
class ParserHooks {
 public:
  virtual ~ParserHooks() = default;
  /// The whole chunk, before it enters the frame buffer (basic terminal capture).
  virtual void rawCapture(const uint8_t* /*data*/, size_t /*n*/) {}
  /// A byte at which no frame starts.
  virtual void skippedByte(uint8_t /*b*/) {}
  /// A frame whose sum did not match while the sum check is on; first is its first byte.
  virtual void sumError(uint8_t /*first*/) {}
  /// A frame with function 0x01 … 0xF0 after its decoder ran (frame: header to sum).
  virtual void checkedFrame(const uint8_t* /*frame*/, size_t /*len*/) {}
  /// Whether user frame k (function 0xF1 + k) is decoded.
  virtual bool userFrameEnabled(int /*k*/) { return false; }
  /// An enabled user frame, header to sum.
  virtual void userFrame(const uint8_t* /*frame*/, size_t /*len*/) {}
  /// A STATUS or SENSER frame was stored (the page decides whether a row is taken).
  virtual void csvTrigger(CsvTrigger /*which*/) {}
  /// Downlink PID frame n (0 … 5): P, I, D of rows 3n+1 … 3n+3, read back signed.
  virtual void pidFrame(int /*n*/, const int16_t (&/*values*/)[9]) {}
  /// The boot loader answered the handshake (state went from linking to linked).
  virtual void bootAnswered() {}
  /// Hardware text (12 bytes) and boot loader text (10 bytes) while linked.
  virtual void bootBoardInfo(const uint8_t* /*chars*/, size_t /*n*/) {}
  virtual void bootBootInfo(const uint8_t* /*chars*/, size_t /*n*/) {}
};

}  // namespace orv
