#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "GpsTrack.h"

namespace orv {

/// Track files for GIS and mapping programs. Every point carries its latitude, longitude, the
/// GPS altitude (the file says so) and, when known, its receive time in UTC.
enum class TrackFormat { Gpx, Kml };

/// "2024-05-01T08:30:00.125Z" for µs since 1970 (milliseconds kept).
std::string isoTimeUtc(int64_t timeUs);

/// GPX 1.1: one track, one segment.
std::string trackToGpx(const std::vector<TrackPoint>& points, const std::string& name);
/// KML 2.2: a gx:Track (a time per point) when every point has its time, else a LineString.
std::string trackToKml(const std::vector<TrackPoint>& points, const std::string& name);

/// The format for a file name: ".kml" (any case) is KML, everything else GPX.
TrackFormat trackFormatFor(const std::string& path);

/// Writes the track through a temporary file renamed over `path`. False with the reason in
/// *error when it could not be written whole.
bool writeTrackFile(const std::string& path, const std::vector<TrackPoint>& points,
                    TrackFormat format, const std::string& name, std::string* error);

}  // namespace orv
