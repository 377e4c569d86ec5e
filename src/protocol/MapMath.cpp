/*
 * Converts between latitude/longitude, unit-square Web Mercator world coordinates and map tiles,
 * and gives distances, bearings and small local offsets in metres.
 */
#include "MapMath.h"

#include <algorithm>
#include <cmath>

namespace orv::map {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
}  // namespace

World project(LatLon p) {
  // Clamping the latitude keeps tan and 1/cos finite near the poles; lon 0, lat 0 maps to x 0.5, y
  // 0.5, and y grows southward.
  const double lat = std::clamp(p.lat, -kMaxLatitude, kMaxLatitude) * kRad;
  World w;
  w.x = (p.lon + 180.0) / 360.0;
  w.y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kPi) / 2.0;
  return w;
}

LatLon unproject(World w) {
  LatLon p;
  p.lon = w.x * 360.0 - 180.0;
  p.lat = std::atan(std::sinh(kPi * (1.0 - 2.0 * w.y))) / kRad;
  return p;
}

Tile tileAt(LatLon p, int z) {
  const World w = project(p);
  const double n = std::ldexp(1.0, z);
  const int last = int(n) - 1;
  Tile t;
  t.z = z;
  // Clamping keeps lon 180 (x = 1) in the last tile: at z 1, floor(2) = 2 becomes 1.
  t.x = std::clamp(int(std::floor(w.x * n)), 0, last);
  t.y = std::clamp(int(std::floor(w.y * n)), 0, last);
  return t;
}

LatLon tileCorner(const Tile& t) {
  const double n = std::ldexp(1.0, t.z);
  return unproject({t.x / n, t.y / n});
}

// Flips the row count to bottom-up: at z 2, row 0 gives 3.
int tmsRow(int z, int y) { return (1 << z) - 1 - y; }

double metresPerPixel(double lat, double zoom) {
  return 2.0 * kPi * kEarthRadius * std::cos(lat * kRad) / (kTileSize * std::exp2(zoom));
}

double distanceMetres(LatLon a, LatLon b) {
  const double dLat = (b.lat - a.lat) * kRad;
  const double dLon = (b.lon - a.lon) * kRad;
  const double s = std::sin(dLat / 2), t = std::sin(dLon / 2);
  const double h = s * s + std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * t * t;
  // min(1, …) keeps rounding from pushing asin past its domain.
  return 2.0 * kMeanEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double bearingDegrees(LatLon a, LatLon b) {
  const double la = a.lat * kRad, lb = b.lat * kRad, dLon = (b.lon - a.lon) * kRad;
  const double y = std::sin(dLon) * std::cos(lb);
  const double x = std::cos(la) * std::sin(lb) - std::sin(la) * std::cos(lb) * std::cos(dLon);
  double deg = std::atan2(y, x) / kRad;
  if (deg < 0) deg += 360.0;
  // Adding 360 to a tiny negative angle can round to exactly 360, which is reported as 0.
  return deg >= 360.0 ? 0.0 : deg;
}

// Shifts x by whole worlds to lie nearest near: x 0.95 with near 0.05 gives −0.05.
double unwrapX(double x, double near) { return x - std::round(x - near); }

World offsetMetres(LatLon origin, LatLon p) {
  double dLon = p.lon - origin.lon;
  // Wraps across the antimeridian: 179 to −179 gives −358, then +2 degrees.
  dLon -= 360.0 * std::round(dLon / 360.0);
  return {dLon * kRad * kMeanEarthRadius * std::cos(origin.lat * kRad),
          (p.lat - origin.lat) * kRad * kMeanEarthRadius};
}

LatLon moveMetres(LatLon origin, double east, double north) {
  LatLon p;
  p.lat = origin.lat + north / kMeanEarthRadius / kRad;
  p.lon = origin.lon + east / (kMeanEarthRadius * std::cos(origin.lat * kRad)) / kRad;
  if (p.lon > 180.0) p.lon -= 360.0;
  if (p.lon < -180.0) p.lon += 360.0;
  return p;
}

}  // namespace orv::map
