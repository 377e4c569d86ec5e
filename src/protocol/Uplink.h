#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv {

// Uplink function bytes.
constexpr uint8_t kFnCommand = 0x01;
constexpr uint8_t kFnReadRequest = 0x02;
constexpr uint8_t kFnRcData = 0x03;
constexpr uint8_t kFnPidFirst = 0x10;  // PID frame n has function 0x0F + n

// Command codes of the command frame (sensor calibrations; 0x03 is not used).
constexpr uint8_t kCmdCalAcc = 0x01;
constexpr uint8_t kCmdCalGyr = 0x02;
constexpr uint8_t kCmdCalMag = 0x04;
constexpr uint8_t kCmdCalBar = 0x05;
/// Read request code that asks the flight controller for its PID set.
constexpr uint8_t kReadPidSet = 0x01;

constexpr int kPidRows = 18;
constexpr int kPidFrames = 6;
constexpr int kPidValuesPerFrame = 9;  // P, I, D of three rows
constexpr int kPidFrameSize = 23;
constexpr int kRcChannels = 10;

/// P, I, D of the three rows one PID frame carries, in row order.
using PidFrameValues = std::array<int32_t, kPidValuesPerFrame>;
/// P, I, D of all eighteen rows, row 1 first.
using PidValues = std::array<int32_t, kPidRows * 3>;
/// THR, YAW, ROL, PIT, AUX1 … AUX6.
using RcChannels = std::array<int32_t, kRcChannels>;

/// The 16 bits a value travels as: 0 … 65535 as unsigned (high byte v div 256, low byte
/// v mod 256); −32768 … −1 as two's complement, which is how the flight controller stores and
/// reads back its PID values. Values outside −32768 … 65535 are clamped.
uint16_t wireValue16(int32_t v);

/// AA AF 01 01 code sum.
std::vector<uint8_t> buildCommandFrame(uint8_t code);
/// AA AF 02 01 code sum.
std::vector<uint8_t> buildReadRequest(uint8_t code);
/// AA AF 03 14, the ten channels big-endian, sum (25 bytes).
std::vector<uint8_t> buildRcDataFrame(const RcChannels& channels);
/// PID frame n (1 … 6): AA AF 0x0F+n 12, nine values big-endian, sum (23 bytes).
std::vector<uint8_t> buildPidFrame(int n, const PidFrameValues& values);
/// The nine values PID frame n (1 … 6) carries: rows 3n−2 … 3n.
PidFrameValues pidFrameSlice(const PidValues& all, int n);

/// The acknowledgement value that confirms a frame: the 8-bit sum of every byte but the last,
/// taken as a 16-bit number (the flight controller answers BA 00 sum).
uint16_t expectedAck(const uint8_t* frame, size_t len);
inline uint16_t expectedAck(const std::vector<uint8_t>& frame) {
  return expectedAck(frame.data(), frame.size());
}

}  // namespace orv
