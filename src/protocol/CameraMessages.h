#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/// Messages between the camera page and the companion tracking program. Every message starts
/// with "ORV:" and a command byte; 16-bit numbers travel most significant byte first.
namespace orv::cam {

constexpr uint8_t kCmdSettings = 0x01;  // page -> companion, 20 bytes
constexpr uint8_t kCmdSetup = 0x02;     // page -> companion, 10 bytes
constexpr uint8_t kCmdClose = 0xFA;     // page -> companion, 8 bytes
constexpr uint8_t kCmdResult = 0x01;    // companion -> page, 19 bytes

constexpr std::size_t kSettingsSize = 20;
constexpr std::size_t kSetupSize = 10;
constexpr std::size_t kCloseSize = 8;
constexpr std::size_t kResultSize = 19;

/// Default local pipe names: the companion listens on the first, the page on the second.
constexpr const char* kCommandPipe = "Orv_p_cam";
constexpr const char* kResultPipe = "Orv_p_swj_cam";

/// Channel bounds of one target in wire order: 1-MIN, 1-MAX, 2-MIN, 2-MAX, 3-MIN, 3-MAX
/// (channels 1, 2, 3 are hue, saturation and value).
struct TargetSettings {
  std::array<uint8_t, 6> bounds{0, 255, 0, 255, 0, 255};
  bool edgeOptimise = false;
  bool operator==(const TargetSettings& o) const {
    return bounds == o.bounds && edgeOptimise == o.edgeOptimise;
  }
};

struct TrackingSettings {
  uint8_t display = 0;  // 0 raw image, 1 target 1 mask, 2 target 2 mask
  std::array<TargetSettings, 2> target;
  bool operator==(const TrackingSettings& o) const {
    return display == o.display && target == o.target;
  }
};

struct CameraSetup {
  uint8_t camera = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool operator==(const CameraSetup& o) const {
    return camera == o.camera && width == o.width && height == o.height;
  }
};

struct TrackingResult {
  bool found1 = false;
  int32_t x1 = 0, y1 = 0;
  bool found2 = false;
  int32_t x2 = 0, y2 = 0;
  int32_t sceneW = 0, sceneH = 0;
  bool operator==(const TrackingResult& o) const {
    return found1 == o.found1 && x1 == o.x1 && y1 == o.y1 && found2 == o.found2 && x2 == o.x2 &&
           y2 == o.y2 && sceneW == o.sceneW && sceneH == o.sceneH;
  }
};

struct Resolution {
  uint16_t width = 0;
  uint16_t height = 0;
};
constexpr int kResolutionCount = 5;
/// Image size of resolution item 0 … 4 ("320*240" … "1920*1080"); 0 × 0 for any other index.
Resolution resolutionForItem(int index);

std::vector<uint8_t> buildTrackingSettings(const TrackingSettings& s);
std::vector<uint8_t> buildCameraSetup(const CameraSetup& s);
std::vector<uint8_t> buildClose();
std::vector<uint8_t> buildTrackingResult(const TrackingResult& r);

/// One message the page sends, as the companion reads it.
struct Command {
  enum class Kind { Settings, Setup, Close } kind;
  TrackingSettings settings;
  CameraSetup setup;
};
/// The message at the start of data; nothing when it is not a complete, known message.
std::optional<Command> parseCommand(const uint8_t* data, std::size_t size);

/// A tracking result from one read of the page's pipe. Only the first message counts; a read
/// shorter than a whole result (15 to 18 bytes lack the scene size) is not used at all, so the
/// page never mixes a new position with a stale scene size.
std::optional<TrackingResult> parseTrackingResult(const uint8_t* data, std::size_t size);
/// Takes every whole tracking result from the front of a byte stream (several may arrive in
/// one read, or one across two) and returns the newest. *used is how many bytes were taken;
/// what follows is the start of a message not complete yet and waits for more.
std::optional<TrackingResult> newestTrackingResult(const uint8_t* data, std::size_t size,
                                                   std::size_t* used);

/// Direction from target 1 to target 2 in degrees, clockwise from image-up (y grows
/// downwards), with the factor 180 / 3.1415; the upper-left quadrant gives −90 … 0.
float targetAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace orv::cam
