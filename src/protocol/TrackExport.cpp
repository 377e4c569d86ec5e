/*
 * Turns a list of GPS track points into GPX 1.1 or KML 2.2 text and writes it to disk. trackToGpx
 * and trackToKml build the whole document in memory as one string, using xmlEscape for the name,
 * isoTimeUtc for receive times and fixed decimals for coordinates. writeTrackFile picks one of
 * them from a TrackFormat, which trackFormatFor derives from a file name, and writes the text
 * through a temporary file. A point time of zero or less counts as unknown and is left out.
 */
#include "TrackExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileSystem.h"
#include "NumberFormat.h"

namespace orv {

namespace {

constexpr const char* kAltitudeNote =
    "Altitude: GPS altitude in metres as the flight controller's GPS receiver reports it "
    "(not the barometric or sonar altitude). Times: when the ground station received each "
    "fix, UTC.";

// Escapes the four characters that matter in element text and double-quoted attributes; the
// apostrophe passes unchanged. Every control character but tab and LF is dropped, CR included, and
// bytes of 0x80 and above are copied as they are.
std::string xmlEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

std::string degrees(double v) { return formatFixed(v, 8); }
std::string metres(double v) { return formatFixed(v, 2); }

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  // Counts days from the March 1 that begins year 0, so each year ends with its leap day; era is
  // the 400-year cycle of 146097 days, rounded down for negative z, and months 1 and 2 belong to
  // the following civil year.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

std::string isoTimeUtc(int64_t timeUs) {
  int64_t ms = timeUs / 1000;
  // C++ division truncates towards zero; this step and the one below make it floor division, so
  // timeUs = -1 gives ms = -1, days = -1, rest = 86399999 and prints 1969-12-31T23:59:59.999Z.
  if (timeUs < 0 && timeUs % 1000) --ms;
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  int64_t y;
  unsigned mo, d;
  civilFromDays(days, &y, &mo, &d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<long long>(y),
                mo, d, int(rest / 3600000), int(rest / 60000 % 60), int(rest / 1000 % 60),
                int(rest % 1000));
  return buf;
}

std::string trackToGpx(const std::vector<TrackPoint>& points, const std::string& name) {
  std::string s;
  s.reserve(200 + points.size() * 120);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<gpx version=\"1.1\" creator=\"ORVEX地面站v4\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
       "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
  s += "  <metadata>\n    <name>" + xmlEscape(name) + "</name>\n    <desc>" + kAltitudeNote +
       "</desc>\n";
  if (!points.empty() && points.front().timeUs > 0)
    s += "    <time>" + isoTimeUtc(points.front().timeUs) + "</time>\n";
  s += "  </metadata>\n  <trk>\n    <name>" + xmlEscape(name) + "</name>\n    <desc>" +
       kAltitudeNote + "</desc>\n    <trkseg>\n";
  for (const TrackPoint& p : points) {
    s += "      <trkpt lat=\"" + degrees(p.lat) + "\" lon=\"" + degrees(p.lon) + "\"><ele>" +
         metres(p.alt) + "</ele>";
    if (p.timeUs > 0) s += "<time>" + isoTimeUtc(p.timeUs) + "</time>";
    s += "<fix>" + std::string(p.fix == GpsTrack::kFix3d ? "3d" : "2d") + "</fix><sat>" +
         std::to_string(p.sats) + "</sat></trkpt>\n";
  }
  s += "    </trkseg>\n  </trk>\n</gpx>\n";
  return s;
}

std::string trackToKml(const std::vector<TrackPoint>& points, const std::string& name) {
  // An empty list, or one point without a time, makes the whole track a LineString with no times.
  bool timed = !points.empty();
  for (const TrackPoint& p : points) timed = timed && p.timeUs > 0;
  std::string s;
  s.reserve(400 + points.size() * 110);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
       "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n<Document>\n";
  s += "  <name>" + xmlEscape(name) + "</name>\n  <description>" + kAltitudeNote +
       "</description>\n";
  s += "  <Style id=\"track\"><LineStyle><color>ff0000ff</color><width>3</width></LineStyle>"
       "</Style>\n";
  s += "  <Placemark>\n    <name>" + xmlEscape(name) + "</name>\n    <description>" +
       kAltitudeNote + "</description>\n    <styleUrl>#track</styleUrl>\n";
  if (timed) {
    s += "    <gx:Track>\n      <altitudeMode>absolute</altitudeMode>\n";
    for (const TrackPoint& p : points) s += "      <when>" + isoTimeUtc(p.timeUs) + "</when>\n";
    for (const TrackPoint& p : points)
      s += "      <gx:coord>" + degrees(p.lon) + " " + degrees(p.lat) + " " + metres(p.alt) +
           "</gx:coord>\n";
    s += "    </gx:Track>\n";
  } else {
    s += "    <LineString>\n      <altitudeMode>absolute</altitudeMode>\n      <coordinates>\n";
    for (const TrackPoint& p : points)
      s += "        " + degrees(p.lon) + "," + degrees(p.lat) + "," + metres(p.alt) + "\n";
    s += "      </coordinates>\n    </LineString>\n";
  }
  s += "  </Placemark>\n</Document>\n</kml>\n";
  return s;
}

// Only the last four characters count, with ASCII letters lower-cased: "a.KML" gives Kml, while
// "kml" or "x.kmz" gives Gpx.
TrackFormat trackFormatFor(const std::string& path) {
  if (path.size() >= 4) {
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == ".kml") return TrackFormat::Kml;
  }
  return TrackFormat::Gpx;
}

bool writeTrackFile(const std::string& path, const std::vector<TrackPoint>& points,
                    TrackFormat format, const std::string& name, std::string* error) {
  const std::string text =
      format == TrackFormat::Kml ? trackToKml(points, name) : trackToGpx(points, name);
  // The text goes into path + ".tmp" first and only replaceFile puts it at path; after the open,
  // every failure removes the temporary file.
  const std::string tmp = path + ".tmp";
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  std::FILE* f = openFile(tmp, "wb");
  if (!f) return fail("cannot create " + tmp);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose may set errno itself, so fwrite's value is kept for a short write; when only fclose
  // failed, its errno is reported.
  const int savedErrno = errno;
  if (std::fclose(f) != 0 || !written) {
    if (!written) errno = savedErrno;
    const bool r = fail("cannot write " + tmp);
    removeFile(tmp);
    return r;
  }
  if (!replaceFile(tmp, path)) {
    const bool r = fail("cannot rename " + tmp + " to " + path);
    removeFile(tmp);
    return r;
  }
  return true;
}

}  // namespace orv
