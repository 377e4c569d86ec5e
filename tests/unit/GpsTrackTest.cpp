// The flight track (which samples become points, the home point) and its GPX and KML files,
// read back by a real reader (GPSBabel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "GpsTrack.h"
#include "NumberFormat.h"
#include "TrackExport.h"

namespace fs = std::filesystem;

namespace {

// Sets only position, fix status (Sta), altitude and satellite count; altitude defaults to 50 and
// satellites to 10 unless a case overrides them.
orv::T_Gps_Data gps(double lat, double lon, uint32_t sta, double alt = 50, int svn = 10) {
  orv::T_Gps_Data g;
  g.Latitude = lat;
  g.Longitude = lon;
  g.Sta = sta;
  g.Alt = alt;
  g.Svn = svn;
  return g;
}

// add takes a sample, a yaw and a time in microseconds, as the checks on yaw 30 and timeUs 3 show.
// Sta 0 and 1 are refused, Sta 2 gives a point but no home, and coordinates that are out of range
// or NaN are refused even with Sta 3.
TEST(GpsTrack, KeepsFixesOnlyAndTakesTheFirst3dFixAsHome) {
  orv::GpsTrack t;
  EXPECT_FALSE(t.add(gps(22.5, 113.9, 0), 0, 1));      // no fix
  EXPECT_FALSE(t.add(gps(22.5, 113.9, 1), 0, 2));      // dead reckoning: not a fix
  EXPECT_TRUE(t.add(gps(22.5, 113.9, 2, 40), 10, 3));  // 2-D: a point, not home
  EXPECT_FALSE(t.hasHome());
  EXPECT_FALSE(t.add(gps(95.0, 113.9, 3), 0, 4));   // latitude off the earth
  EXPECT_FALSE(t.add(gps(22.5, -214.7, 3), 0, 5));  // longitude off the earth
  EXPECT_FALSE(t.add(gps(NAN, 113.9, 3), 0, 6));
  EXPECT_TRUE(t.add(gps(22.6, 114.0, 3, 55), 20, 7));  // first 3-D: home
  EXPECT_TRUE(t.add(gps(22.7, 114.1, 3, 60), 30, 8));
  // Only the samples with times 3, 7 and 8 were kept, so the first point is the 2-D fix and the
  // third carries the yaw 30 passed with time 8.
  ASSERT_EQ(t.points().size(), 3u);
  EXPECT_EQ(t.points()[0].timeUs, 3);
  EXPECT_EQ(t.points()[0].fix, 2);
  EXPECT_FLOAT_EQ(t.points()[2].yaw, 30);
  ASSERT_TRUE(t.hasHome());
  EXPECT_DOUBLE_EQ(t.home().lat, 22.6);
  EXPECT_DOUBLE_EQ(t.homeAlt(), 55);

  // Clearing keeps home; a new link takes the next 3-D fix; the user's home stays until then.
  const uint64_t rev = t.revision();
  // The revision must grow on clear so that any caller comparing it with an earlier value sees
  // that the points changed.
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_TRUE(t.hasHome());
  EXPECT_GT(t.revision(), rev);
  // After rearmHome, the Sta 2 sample at (1, 2) still leaves no home; the Sta 3 sample at (3, 4)
  // sets it.
  t.rearmHome();
  EXPECT_FALSE(t.hasHome());
  t.add(gps(1, 2, 2), 0, 9);
  EXPECT_FALSE(t.hasHome());
  t.add(gps(3, 4, 3), 0, 10);
  EXPECT_DOUBLE_EQ(t.home().lon, 4);
  // A home set by hand at (5, 6) with altitude 7 stays when a later 3-D fix arrives, because a
  // home is already taken.
  t.setHome({5, 6}, 7);
  t.add(gps(8, 9, 3), 0, 11);
  EXPECT_DOUBLE_EQ(t.home().lat, 5);
}

// With capacity N, adding point N+1 first removes the oldest N/10 points. Since each time equals
// its index, the track then holds N - N/10 + 1 points and starts at time N/10.
TEST(GpsTrack, DropsTheOldestTenthWhenFull) {
  orv::GpsTrack t;
  orv::TrackPoint p;
  p.fix = 3;
  for (size_t i = 0; i < orv::GpsTrack::kMaxPoints + 1; ++i) {
    p.timeUs = int64_t(i);
    t.add(p);
  }
  EXPECT_EQ(t.points().size(), orv::GpsTrack::kMaxPoints - orv::GpsTrack::kMaxPoints / 10 + 1);
  EXPECT_EQ(t.points().front().timeUs, int64_t(orv::GpsTrack::kMaxPoints / 10));
  EXPECT_EQ(t.dropped(), orv::GpsTrack::kMaxPoints / 10);
}

// Microsecond times since the Unix epoch, printed as UTC. Digits below the millisecond are cut,
// not rounded: 951782400999999 gives .999, not the next second.
TEST(TrackExport, TimesInUtcWithMilliseconds) {
  struct Case {
    int64_t us;
    const char* text;
  } cases[] = {
      {1, "1970-01-01T00:00:00.000Z"},
      {1714552200125000, "2024-05-01T08:30:00.125Z"},
      {951782400999999, "2000-02-29T00:00:00.999Z"},  // leap day, truncated to the ms
      {4107542399000000, "2100-02-28T23:59:59.000Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(orv::isoTimeUtc(c.us), c.text);
}

// Coordinates are written with 8 decimals and altitude with 2. GPX puts lat before lon, while
// KML's gx:coord puts lon first. The name escapes <, > and &.
TEST(TrackExport, FilesNameTheirAltitudeAndEscapeTheName) {
  std::vector<orv::TrackPoint> pts(1);
  pts[0].lat = -33.5;
  pts[0].lon = 151.25;
  pts[0].alt = 12.5;
  pts[0].fix = 3;
  pts[0].timeUs = 1714552200125000;
  const std::string gpx = orv::trackToGpx(pts, "a<b>&c");
  EXPECT_NE(gpx.find("version=\"1.1\""), std::string::npos);
  EXPECT_NE(gpx.find("<name>a&lt;b&gt;&amp;c</name>"), std::string::npos);
  EXPECT_NE(gpx.find("GPS altitude"), std::string::npos);
  EXPECT_NE(gpx.find("<trkpt lat=\"-33.50000000\" lon=\"151.25000000\"><ele>12.50</ele>"
                     "<time>2024-05-01T08:30:00.125Z</time>"),
            std::string::npos);
  const std::string kml = orv::trackToKml(pts, "x");
  EXPECT_NE(kml.find("GPS altitude"), std::string::npos);
  EXPECT_NE(kml.find("<gx:coord>151.25000000 -33.50000000 12.50</gx:coord>"), std::string::npos);
  // Without times (a raw capture) KML falls back to a plain line, GPX leaves the times out.
  pts[0].timeUs = 0;
  EXPECT_NE(orv::trackToKml(pts, "x").find("<LineString>"), std::string::npos);
  EXPECT_EQ(orv::trackToGpx(pts, "x").find("<time>"), std::string::npos);
  // The format is chosen by the extension, without regard to case; a bare "kml" with no dot falls
  // back to GPX.
  EXPECT_EQ(orv::trackFormatFor("/a/b.KML"), orv::TrackFormat::Kml);
  EXPECT_EQ(orv::trackFormatFor("/a/b.gpx"), orv::TrackFormat::Gpx);
  EXPECT_EQ(orv::trackFormatFor("kml"), orv::TrackFormat::Gpx);
}

// Each test gets its own folder under the temp directory, named after the gtest random seed and
// the test name, and TearDown removes the folder with everything in it.
class TrackFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("orv_track_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string path(const char* name) const { return (m_dir / name).string(); }
  fs::path m_dir;
};

/// Rows of GPSBabel's CSV output of a track file: latitude, longitude, altitude, date, time.
std::vector<std::vector<std::string>> readBack(const std::string& file, const char* format) {
  // -t reads tracks, and unicsv with utc=0 prints UTC times on stdout. Error output is merged in
  // so that a failing run shows its message in the status check.
  const std::string cmd =
      std::string("gpsbabel -t -i ") + format + " -f '" + file + "' -o unicsv,utc=0 -F - 2>&1";
  std::vector<std::vector<std::string>> rows;
  std::FILE* p = popen(cmd.c_str(), "r");
  // If the shell cannot be started, no rows are returned, and the caller's size check then fails.
  if (!p) return rows;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = pclose(p);
  EXPECT_EQ(status, 0) << text;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> head;
  while (std::getline(in, line)) {
    // Removes a trailing CR, so that CRLF output splits into the same cells as LF output.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::istringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, ',')) cells.push_back(cell);
    // The first line is the header. Columns are found by name, so GPSBabel's column order does not
    // matter; a column it leaves out gives an empty cell.
    if (head.empty()) {
      head = cells;
      continue;
    }
    std::vector<std::string> row;
    for (const char* want : {"Latitude", "Longitude", "Altitude", "Date", "Time"}) {
      auto it = std::find(head.begin(), head.end(), want);
      row.push_back(it == head.end() ? "" : cells.at(size_t(it - head.begin())));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(TrackFileTest, GpxAndKmlComeBackThroughGpsbabelPointForPoint) {
  // A missing gpsbabel makes the test fail instead of being skipped.
  ASSERT_EQ(std::system("command -v gpsbabel >/dev/null"), 0) << "gpsbabel is not installed";
  // A loop around Sydney, a leg across the antimeridian and a point below sea level.
  std::vector<orv::TrackPoint> pts;
  const int64_t t0 = 1714552200000000;
  for (int i = 0; i < 50; ++i) {
    orv::TrackPoint p;
    // Points are 0.2 s apart and each is offset by .125 s, so every time has non-zero milliseconds
    // to check. The first three points are 2-D fixes.
    p.timeUs = t0 + i * 200000 + 125000;
    p.lat = -33.8688 + 0.001 * std::sin(i / 8.0);
    p.lon = 151.2093 + 0.001 * std::cos(i / 8.0);
    p.alt = 30 + i * 0.5;
    p.fix = i < 3 ? 2 : 3;
    pts.push_back(p);
  }
  // Two points on either side of the antimeridian, at -3.25 m, check that the sign of the
  // longitude and a negative altitude survive the round trip.
  for (double lon : {179.999, -179.999}) {
    orv::TrackPoint p = pts.back();
    p.timeUs += 200000;
    p.lat = -17.7;
    p.lon = lon;
    p.alt = -3.25;
    pts.push_back(p);
  }
  for (auto [name, format, tag] : {std::tuple{"t.gpx", orv::TrackFormat::Gpx, "gpx"},
                                   std::tuple{"t.kml", orv::TrackFormat::Kml, "kml"}}) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(orv::writeTrackFile(path(name), pts, format, "flight", &error)) << error;
    // writeTrackFile goes through a ".tmp" file next to the target, and that file must be gone
    // after a success.
    EXPECT_FALSE(fs::exists(path(name) + std::string(".tmp")));
    const auto rows = readBack(path(name), tag);
    // Equal counts mean the reader neither dropped nor merged any point.
    ASSERT_EQ(rows.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      SCOPED_TRACE(i);
      double v = 0;
      ASSERT_TRUE(orv::parseDouble(rows[i][0], &v));
      EXPECT_NEAR(v, pts[i].lat, 1e-6);
      ASSERT_TRUE(orv::parseDouble(rows[i][1], &v));
      EXPECT_NEAR(v, pts[i].lon, 1e-6);
      ASSERT_TRUE(orv::parseDouble(rows[i][2], &v));
      // The tolerance of 0.051 allows for altitude being written with two decimals.
      EXPECT_NEAR(v, pts[i].alt, 0.051);
      const std::string iso = orv::isoTimeUtc(pts[i].timeUs);  // 2024-05-01T08:30:00.125Z
      std::string date = iso.substr(0, 10);
      // unicsv prints the date as YYYY/MM/DD and the time as HH:MM:SS.mmm, so the ISO text is cut
      // at 10 characters for the date and from 11 for 12 characters for the time.
      std::replace(date.begin(), date.end(), '-', '/');
      EXPECT_EQ(rows[i][3], date);
      EXPECT_EQ(rows[i][4], iso.substr(11, 12));
    }
  }
}

// A missing folder must give an error that names the path.
TEST_F(TrackFileTest, AFileThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  std::vector<orv::TrackPoint> pts(2);
  std::string error;
  EXPECT_FALSE(
      orv::writeTrackFile(path("no/such/dir/t.gpx"), pts, orv::TrackFormat::Gpx, "x", &error));
  EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;
  // A folder in the way of the file: the temporary file is written, the rename fails.
  fs::create_directories(path("taken.gpx"));
  // taken.gpx is a folder that is not empty, so the rename onto it fails. The temporary file must
  // still be removed afterwards.
  fs::create_directories(path("taken.gpx/inside"));
  error.clear();
  EXPECT_FALSE(orv::writeTrackFile(path("taken.gpx"), pts, orv::TrackFormat::Gpx, "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(path("taken.gpx.tmp")));
}

}  // namespace
