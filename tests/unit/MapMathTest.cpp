// Web Mercator, tile numbers, distances and bearings against values worked out with the
// standard formulas (OSM slippy-map tile names, haversine on the 6371008.8 m sphere).
#include <gtest/gtest.h>

#include <cmath>

#include "MapMath.h"

namespace {

using orv::map::LatLon;
using orv::map::Tile;

struct Place {
  const char* name;
  LatLon p;
  double x, y;   // world coordinates
  int x10, y10;  // tile at zoom 10
  int x17, y17;  // tile at zoom 17
};

const Place kPlaces[] = {
    {"London", {51.5074, -0.1278}, 0.499645000000, 0.332525522616, 511, 340, 65489, 43584},
    {"Sydney", {-33.8688, 151.2093}, 0.920025833333, 0.600092251459, 942, 614, 120589, 78655},
    {"SaoPaulo", {-23.5505, -46.6333}, 0.370463055556, 0.567341942171, 379, 580, 48557, 74362},
    {"Nairobi", {-1.2921, 36.8219}, 0.602283055556, 0.503589470926, 616, 515, 78942, 66006},
    {"Anchorage", {61.2181, -149.9003}, 0.083610277778, 0.283504143410, 85, 290, 10958, 37159},
    {"Suva", {-18.1416, 178.4419}, 0.995671944444, 0.551257102811, 1019, 564, 130504, 72254},
    {"Shenzhen", {22.5431, 113.9431}, 0.816508611111, 0.435699165038, 836, 446, 107021, 57107},
};

TEST(MapProjection, PlacesOnEveryContinentGiveTheirWorldPointAndTiles) {
  for (const Place& c : kPlaces) {
    SCOPED_TRACE(c.name);
    const auto w = orv::map::project(c.p);
    EXPECT_NEAR(w.x, c.x, 1e-11);
    EXPECT_NEAR(w.y, c.y, 1e-11);
    const auto back = orv::map::unproject(w);
    EXPECT_NEAR(back.lat, c.p.lat, 1e-9);
    EXPECT_NEAR(back.lon, c.p.lon, 1e-9);
    EXPECT_EQ(orv::map::tileAt(c.p, 10), (Tile{10, c.x10, c.y10}));
    EXPECT_EQ(orv::map::tileAt(c.p, 17), (Tile{17, c.x17, c.y17}));
  }
}

TEST(MapProjection, EdgesOfTheWorldFallIntoTheOutermostTiles) {
  struct Case {
    LatLon p;
    int z, x, y;
  } cases[] = {
      {{0, 180.0}, 10, 1023, 512},  // the antimeridian, east side
      {{0, -180.0}, 10, 0, 512},    // and west side
      {{0, 179.9999999}, 4, 15, 8},
      {{89.9, 0}, 8, 128, 0},  // beyond the projection's edge: clamped
      {{-89.9, 0}, 8, 128, 255},
      {{85.0511287798066, -180}, 0, 0, 0},
      {{0, 0}, 1, 1, 1},  // the centre belongs to the south-east tile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.lat << "," << c.p.lon << " z" << c.z);
    EXPECT_EQ(orv::map::tileAt(c.p, c.z), (Tile{c.z, c.x, c.y}));
  }
  EXPECT_DOUBLE_EQ(orv::map::project({0, 180}).x, 1.0);
  EXPECT_DOUBLE_EQ(orv::map::project({0, -180}).x, 0.0);
  EXPECT_NEAR(orv::map::project({90, 0}).y, 0.0, 1e-12);
}

TEST(MapProjection, TileCornersAndTheirFlippedMbtilesRows) {
  struct Case {
    Tile t;
    double lat, lon;
    int tms;
  } cases[] = {
      {{1, 1, 1}, 0.0, 0.0, 0},
      {{2, 0, 0}, 85.0511287798, -180.0, 3},
      {{3, 6, 2}, 66.5132604431, 90.0, 5},
      {{10, 837, 511}, 0.3515602940, 114.2578125, 512},
      {{17, 104712, 57083}, 22.6064044209, 107.6000976562, 73988},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t.z << "/" << c.t.x << "/" << c.t.y);
    const LatLon p = orv::map::tileCorner(c.t);
    EXPECT_NEAR(p.lat, c.lat, 1e-9);
    EXPECT_NEAR(p.lon, c.lon, 1e-9);
    EXPECT_EQ(orv::map::tmsRow(c.t.z, c.t.y), c.tms);
    // The corner lies in its own tile, not the one to the north or west.
    EXPECT_EQ(orv::map::tileAt({p.lat - 1e-9, p.lon + 1e-9}, c.t.z), c.t);
  }
}

TEST(MapDistance, DistanceAndBearingBetweenPlaces) {
  struct Case {
    const char* name;
    LatLon a, b;
    double metres, bearing;
  } cases[] = {
      {"London-Paris", {51.5074, -0.1278}, {48.8566, 2.3522}, 343556.535, 148.115617},
      {"Sydney-Auckland", {-33.8688, 151.2093}, {-36.8485, 174.7633}, 2155901.304, 105.575654},
      {"across the antimeridian", {-17.7134, 179.9}, {-17.7134, -179.9}, 21184.671, 90.030426},
      {"100 m north", {22.5431, 113.9431}, {22.5440, 113.9431}, 100.076, 0.0},
      {"NewYork-CapeTown", {40.7128, -74.0060}, {-33.9249, 18.4241}, 12564845.717, 115.762097},
      {"west on the equator", {0, 0}, {0, -0.001}, 111.195, 270.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(orv::map::distanceMetres(c.a, c.b), c.metres, 0.002);
    EXPECT_NEAR(orv::map::bearingDegrees(c.a, c.b), c.bearing, 1e-6);
  }
  EXPECT_EQ(orv::map::distanceMetres({10, 20}, {10, 20}), 0.0);
  const double b = orv::map::bearingDegrees({0, 0}, {-1e-9, 0});  // due south, not -180
  EXPECT_NEAR(b, 180.0, 1e-9);
}

TEST(MapProjection, ScaleUnwrapAndLocalOffsets) {
  // 156543.03 m per pixel at zoom 0 on the equator, half of it one zoom in, cos(60°) at 60° N.
  EXPECT_NEAR(orv::map::metresPerPixel(0, 0), 156543.033928, 1e-5);
  EXPECT_NEAR(orv::map::metresPerPixel(60, 1), 39135.758482, 1e-5);
  // A point just west of the antimeridian next to one just east: within half a world.
  EXPECT_NEAR(orv::map::unwrapX(0.0001, 0.9999), 1.0001, 1e-12);
  EXPECT_NEAR(orv::map::unwrapX(0.9999, 0.0001), -0.0001, 1e-12);
  EXPECT_NEAR(orv::map::unwrapX(0.4, 0.6), 0.4, 1e-12);
  const LatLon home{-33.8688, 151.2093};
  const LatLon p = orv::map::moveMetres(home, 300, -200);
  const auto back = orv::map::offsetMetres(home, p);
  EXPECT_NEAR(back.x, 300, 1e-6);
  EXPECT_NEAR(back.y, -200, 1e-6);
  EXPECT_NEAR(orv::map::distanceMetres(home, p), std::hypot(300, 200), 0.05);
  const auto across = orv::map::offsetMetres({0, 179.9995}, {0, -179.9995});
  EXPECT_NEAR(across.x, 111.195, 0.001);
}

}  // namespace
