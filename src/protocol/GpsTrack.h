#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MapMath.h"
#include "Telemetry.h"

namespace orv {

/// One GPS fix of the track, as it arrived.
struct TrackPoint {
  int64_t timeUs = 0;  // receive time, µs since 1970-01-01 UTC; 0 when unknown
  double lat = 0, lon = 0;
  double alt = 0;  // GPS altitude as sent, metres
  float speed = 0;
  float yaw = 0;  // degrees, from the attitude at the time of the fix
  uint8_t fix = 0;
  uint8_t sats = 0;
};

/// The flight track: every 2-D or 3-D fix in the order of arrival, and the home point (the
/// first 3-D fix after rearmHome(), or one the user sets). Samples without a fix, and
/// positions outside the earth's coordinate ranges, are not kept.
class GpsTrack {
 public:
  static constexpr uint32_t kFix2d = 2;
  static constexpr uint32_t kFix3d = 3;
  /// Beyond this many points the oldest tenth goes (at 10 fixes a second: a day of flying).
  static constexpr size_t kMaxPoints = 1000000;

  static bool isFix(uint32_t sta) { return sta == kFix2d || sta == kFix3d; }

  /// Adds a GPS sample; true when it became a track point.
  bool add(const T_Gps_Data& gps, float yaw, int64_t timeUs);
  void add(const TrackPoint& p);
  /// Forgets the points (the home point stays).
  void clear();

  const std::vector<TrackPoint>& points() const { return m_points; }
  bool empty() const { return m_points.empty(); }
  /// Grows by one with every change: a view redraws only when it moved on.
  uint64_t revision() const { return m_revision; }
  /// Points removed from the front so far (a view that indexes the points shifts by it).
  uint64_t dropped() const { return m_dropped; }

  bool hasHome() const { return m_hasHome; }
  map::LatLon home() const { return m_home; }
  double homeAlt() const { return m_homeAlt; }
  void setHome(map::LatLon p, double alt);
  /// The next 3-D fix becomes home (the link has just opened).
  void rearmHome();

 private:
  std::vector<TrackPoint> m_points;
  uint64_t m_revision = 0;
  uint64_t m_dropped = 0;
  bool m_hasHome = false;
  bool m_homeArmed = true;
  map::LatLon m_home;
  double m_homeAlt = 0;
};

}  // namespace orv
