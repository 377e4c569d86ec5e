/*
 * Keeps GPS fixes in arrival order and a home point: add() filters samples, trims the oldest tenth
 * when full and fills an armed home from the first 3-D fix; every change bumps the revision.
 */
#include "GpsTrack.h"

#include <cmath>

namespace orv {

bool GpsTrack::add(const T_Gps_Data& gps, float yaw, int64_t timeUs) {
  if (!isFix(gps.Sta)) return false;
  // Written negated so that a NaN coordinate, which fails every comparison, is rejected too.
  if (!(std::fabs(gps.Latitude) <= 90.0) || !(std::fabs(gps.Longitude) <= 180.0)) return false;
  TrackPoint p;
  p.timeUs = timeUs;
  p.lat = gps.Latitude;
  p.lon = gps.Longitude;
  p.alt = gps.Alt;
  p.speed = static_cast<float>(gps.Spd);
  p.yaw = yaw;
  p.fix = static_cast<uint8_t>(gps.Sta);
  p.sats = static_cast<uint8_t>(gps.Svn < 0 ? 0 : gps.Svn > 255 ? 255 : gps.Svn);
  add(p);
  return true;
}

void GpsTrack::add(const TrackPoint& p) {
  if (m_points.size() >= kMaxPoints) {
    const size_t n = kMaxPoints / 10;
    // At the limit, 100000 points go at once, so trimming happens once per tenth rather than on
    // every fix.
    m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(n));
    m_dropped += n;
  }
  m_points.push_back(p);
  if (m_homeArmed && p.fix == kFix3d) {
    m_homeArmed = false;
    m_hasHome = true;
    m_home = {p.lat, p.lon};
    m_homeAlt = p.alt;
  }
  ++m_revision;
}

void GpsTrack::clear() {
  m_dropped += m_points.size();
  m_points.clear();
  ++m_revision;
}

void GpsTrack::setHome(map::LatLon p, double alt) {
  m_hasHome = true;
  m_homeArmed = false;
  m_home = p;
  m_homeAlt = alt;
  ++m_revision;
}

void GpsTrack::rearmHome() {
  m_hasHome = false;
  m_homeArmed = true;
  ++m_revision;
}

}  // namespace orv
