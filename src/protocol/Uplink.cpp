/*
 * Builds the uplink frames for the flight controller; each builder packs its values big-endian
 * into a payload and leaves framing and sum to buildUplink.
 */
#include "Uplink.h"

#include <algorithm>

#include "Envelope.h"

namespace orv {

uint16_t wireValue16(int32_t v) {
  // Clamping comes before the cast: 70000 and -1 both go out as 0xFFFF, -40000 as 0x8000.
  return static_cast<uint16_t>(std::clamp<int32_t>(v, -32768, 65535));
}

std::vector<uint8_t> buildCommandFrame(uint8_t code) { return buildUplink(kFnCommand, {code}); }

std::vector<uint8_t> buildReadRequest(uint8_t code) { return buildUplink(kFnReadRequest, {code}); }

std::vector<uint8_t> buildRcDataFrame(const RcChannels& channels) {
  std::vector<uint8_t> payload;
  payload.reserve(2 * kRcChannels);
  for (int32_t v : channels) putBe16(payload, wireValue16(v));
  return buildUplink(kFnRcData, payload);
}

std::vector<uint8_t> buildPidFrame(int n, const PidFrameValues& values) {
  std::vector<uint8_t> payload;
  payload.reserve(2 * kPidValuesPerFrame);
  for (int32_t v : values) putBe16(payload, wireValue16(v));
  // Frame 1 gets function 0x10, frame 6 gets 0x15.
  return buildUplink(static_cast<uint8_t>(kFnPidFirst - 1 + n), payload);
}

PidFrameValues pidFrameSlice(const PidValues& all, int n) {
  PidFrameValues out{};
  // An n outside 1 … 6 gives nine zeros; n = 2 copies all[9] … all[17].
  if (n < 1 || n > kPidFrames) return out;
  const int first = (n - 1) * kPidValuesPerFrame;
  for (int k = 0; k < kPidValuesPerFrame; ++k) out[k] = all[first + k];
  return out;
}

uint16_t expectedAck(const uint8_t* frame, size_t len) {
  return len == 0 ? 0 : frameSum(frame, len - 1);
}

}  // namespace orv
