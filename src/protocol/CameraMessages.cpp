/*
 * Encodes and decodes the messages between the camera page and the tracking companion. Every
 * builder starts from header(), which writes the magic and the command byte, then appends fields
 * in wire order, with each 16-bit value clamped and sent high byte first. parseCommand checks the
 * magic and dispatches on the command byte, checking the minimum length per kind. Results are read
 * at fixed offsets. newestTrackingResult scans a byte stream for whole results and leaves any
 * possible partial tail for the next read. targetAngle turns two target positions into a bearing.
 */
#include "CameraMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::cam {
namespace {

constexpr uint8_t kMagic[4] = {'O', 'R', 'V', ':'};

std::vector<uint8_t> header(uint8_t command, std::size_t size) {
  std::vector<uint8_t> m(kMagic, kMagic + 4);
  // Reserves room for the whole message so the appends that follow do not reallocate.
  m.reserve(size);
  m.push_back(command);
  return m;
}

void put16(std::vector<uint8_t>& m, int32_t v) {
  // Clamps to 0…65535 before splitting: -5 sends 00 00, 70000 sends FF FF, 300 sends 01 2C.
  const uint16_t u = static_cast<uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v));
  m.push_back(static_cast<uint8_t>(u >> 8));
  m.push_back(static_cast<uint8_t>(u & 0xFF));
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool hasHeader(const uint8_t* data, std::size_t size, uint8_t command) {
  // The size test runs first so data[4] is read only when it exists.
  return size >= 5 && std::memcmp(data, kMagic, 4) == 0 && data[4] == command;
}

// Seven bytes per target, six bounds then the flag, so a settings message is 5 + 1 + 7 + 7 = 20
// bytes.
void putTarget(std::vector<uint8_t>& m, const TargetSettings& t) {
  m.insert(m.end(), t.bounds.begin(), t.bounds.end());
  m.push_back(t.edgeOptimise ? 1 : 0);
}

TargetSettings getTarget(const uint8_t* p) {
  TargetSettings t;
  std::memcpy(t.bounds.data(), p, 6);
  t.edgeOptimise = p[6] != 0;
  return t;
}

}  // namespace

Resolution resolutionForItem(int index) {
  static constexpr Resolution kTable[kResolutionCount] = {
      {320, 240}, {640, 480}, {800, 600}, {1280, 800}, {1920, 1080}};
  // Any index outside 0…4 gives 0 × 0.
  if (index < 0 || index >= kResolutionCount) return {};
  return kTable[index];
}

std::vector<uint8_t> buildTrackingSettings(const TrackingSettings& s) {
  std::vector<uint8_t> m = header(kCmdSettings, kSettingsSize);
  m.push_back(s.display);
  putTarget(m, s.target[0]);
  putTarget(m, s.target[1]);
  return m;
}

std::vector<uint8_t> buildCameraSetup(const CameraSetup& s) {
  std::vector<uint8_t> m = header(kCmdSetup, kSetupSize);
  m.push_back(s.camera);
  put16(m, s.width);
  put16(m, s.height);
  return m;
}

std::vector<uint8_t> buildClose() {
  std::vector<uint8_t> m = header(kCmdClose, kCloseSize);
  m.insert(m.end(), {0x01, 0x02, 0x03});
  return m;
}

std::vector<uint8_t> buildTrackingResult(const TrackingResult& r) {
  std::vector<uint8_t> m = header(kCmdResult, kResultSize);
  m.push_back(r.found1 ? 1 : 0);
  put16(m, r.x1);
  put16(m, r.y1);
  m.push_back(r.found2 ? 1 : 0);
  put16(m, r.x2);
  put16(m, r.y2);
  put16(m, r.sceneW);
  put16(m, r.sceneH);
  return m;
}

std::optional<Command> parseCommand(const uint8_t* data, std::size_t size) {
  if (size < 5 || std::memcmp(data, kMagic, 4) != 0) return std::nullopt;
  // Starts as Close, so the close case returns c unchanged. Only the length of its three payload
  // bytes is checked.
  Command c{Command::Kind::Close, {}, {}};
  switch (data[4]) {
    // kCmdResult has the same value, so an incoming 0x01 message is always read as settings here.
    case kCmdSettings:
      if (size < kSettingsSize) return std::nullopt;
      c.kind = Command::Kind::Settings;
      c.settings.display = data[5];
      c.settings.target[0] = getTarget(data + 6);
      // The second target starts 7 bytes after the first (6 + 7).
      c.settings.target[1] = getTarget(data + 13);
      return c;
    case kCmdSetup:
      if (size < kSetupSize) return std::nullopt;
      c.kind = Command::Kind::Setup;
      c.setup.camera = data[5];
      c.setup.width = get16(data + 6);
      c.setup.height = get16(data + 8);
      return c;
    case kCmdClose:
      if (size < kCloseSize) return std::nullopt;
      return c;
    default:
      return std::nullopt;
  }
}

std::optional<TrackingResult> parseTrackingResult(const uint8_t* data, std::size_t size) {
  // Field offsets: found1 at 5, x1 at 6–7, y1 at 8–9, found2 at 10, x2 at 11–12, y2 at 13–14, and
  // the scene size at 15–18.
  if (size < kResultSize || !hasHeader(data, size, kCmdResult)) return std::nullopt;
  TrackingResult r;
  r.found1 = data[5] != 0;
  r.x1 = get16(data + 6);
  r.y1 = get16(data + 8);
  r.found2 = data[10] != 0;
  r.x2 = get16(data + 11);
  r.y2 = get16(data + 13);
  r.sceneW = get16(data + 15);
  r.sceneH = get16(data + 17);
  return r;
}

std::optional<TrackingResult> newestTrackingResult(const uint8_t* data, std::size_t size,
                                                   std::size_t* used) {
  std::optional<TrackingResult> newest;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t left = size - i;
    // A tail counts as a possible start when its first up to four bytes match the magic and, if a
    // fifth byte is present, it is the result command. Example: one whole result followed by "ORV"
    // gives *used 19 and that result.
    if (left < kResultSize) {
      // Too short for a whole message: keep it if it may be the start of one.
      if (std::memcmp(data + i, kMagic, std::min<std::size_t>(left, 4)) == 0 &&
          (left < 5 || data[i + 4] == kCmdResult))
        break;
      ++i;
      continue;
    }
    // Having at least 19 bytes left here means the parse succeeds. A later result overwrites an
    // earlier one, so the last whole message wins.
    if (hasHeader(data + i, left, kCmdResult)) {
      newest = parseTrackingResult(data + i, left);
      i += kResultSize;
    } else {
      // Bytes that cannot start a result are skipped one at a time.
      ++i;
    }
  }
  *used = i;
  return newest;
}

float targetAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // 180 / 3.1415 is slightly above 180/π, so a 45° diagonal comes out at about 45.002.
  constexpr double k = 180.0 / 3.1415;
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  double a;
  // Worked cases: right gives 90, down 180, left 270, and identical points 0. (10, -10) gives
  // about 45, (10, 10) about 135, (-10, 10) about 225, and (-10, -10) about -45.
  if (dx == 0)
    a = dy > 0 ? 180 : 0;
  else if (dy == 0)
    a = dx > 0 ? 90 : 270;
  else if (dx > 0 && dy < 0)
    a = k * std::atan(dx / -dy);
  else if (dx > 0 && dy > 0)
    a = 180 - k * std::atan(dx / dy);
  else if (dy > 0)  // dx < 0
    a = k * std::atan(-dx / dy) + 180;
  else  // dx < 0, dy < 0
    a = -k * std::atan(dx / dy);
  return static_cast<float>(a);
}

}  // namespace orv::cam
