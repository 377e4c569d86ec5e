#pragma once
#include <cstdint>

namespace orv::map {

/// Web Mercator as every tile map uses it (EPSG:3857 on a sphere of the WGS 84 semi-major
/// axis). World coordinates run from 0 to 1: x from 180° W eastwards, y from the north edge
/// (85.0511° N) southwards; one tile of zoom z covers 1/2^z of each.
constexpr double kEarthRadius = 6378137.0;      // sphere of the projection, metres
constexpr double kMeanEarthRadius = 6371008.8;  // for distances on the ground, metres
constexpr double kMaxLatitude = 85.05112877980659;
constexpr int kTileSize = 256;
constexpr int kMaxZoom = 22;

struct LatLon {
  double lat = 0;  // degrees, north positive
  double lon = 0;  // degrees, east positive
};

struct World {
  double x = 0;
  double y = 0;
};

struct Tile {
  int z = 0;
  int x = 0;
  int y = 0;  // row counted from the north (the z/x/y layout; MBTiles counts from the south)
  bool operator==(const Tile& o) const { return z == o.z && x == o.x && y == o.y; }
};

/// Latitude clamped to the projection's edge; longitude taken as given (180° gives x = 1).
World project(LatLon p);
LatLon unproject(World w);

/// The tile of zoom z holding a place; places on the edges fall into the outermost tiles.
Tile tileAt(LatLon p, int z);
/// The north-west corner of a tile.
LatLon tileCorner(const Tile& t);
/// The row of a tile as MBTiles stores it (TMS: rows counted from the south).
int tmsRow(int z, int y);

/// Ground metres per pixel of 256-pixel tiles at zoom z (fractional zoom allowed).
double metresPerPixel(double lat, double zoom);

/// Great-circle distance in metres (haversine on the mean earth sphere).
double distanceMetres(LatLon a, LatLon b);
/// Initial great-circle bearing from a to b, degrees clockwise from north in [0, 360).
double bearingDegrees(LatLon a, LatLon b);

/// World x of a place moved by whole worlds so that it lies within half a world of `near`: a
/// track across the antimeridian stays one line instead of jumping round the globe.
double unwrapX(double x, double near);

/// Metres east and north of `origin` to a place (local flat approximation, good to a few km).
World offsetMetres(LatLon origin, LatLon p);
/// The place `east` and `north` metres from origin (inverse of offsetMetres).
LatLon moveMetres(LatLon origin, double east, double north);

}  // namespace orv::map
