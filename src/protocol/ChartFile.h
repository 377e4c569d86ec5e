#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SampleStore.h"

namespace orv {

/// How one curve of a saved chart looks.
struct ChartCurveInfo {
  std::string title;   // UTF-8
  uint32_t color = 0;  // 0xRRGGBB
  bool visible = true;
  bool drawAllPoints = false;
  bool marks = false;
  int lineWidth = 1;  // 1 … 255
};

/// One axis: automatic, or the manual range [min, max].
struct ChartAxisInfo {
  bool automatic = true;
  double min = 0;
  double max = 0;
};

/// Everything of a chart except its points.
struct ChartInfo {
  std::vector<ChartCurveInfo> curves;  // a loadable chart has exactly kChartCurves
  ChartAxisInfo bottom;
  ChartAxisInfo left;
  bool legendVisible = true;
  bool legendLastValues = false;
  uint32_t background = 0x262626;  // 0xRRGGBB
};

constexpr int kChartCurves = kCurveCount;
constexpr uint32_t kChartFileVersion = 1;

/// Writes a chart file (".tee"): magic "ORVCHART", version, body length, the body (little
/// endian) and an FNV-1a 64 checksum of the body. Curve k takes the points of store curve k.
/// The file is written beside the target and renamed over it, so an old file is never left
/// half overwritten. On failure returns false with a message for the user in *error.
bool writeChartFile(const std::string& path, const ChartInfo& info, const SampleStore& store,
                    std::string* error);
/// The same file written to an open stream at its current position; false on a write error.
bool writeChartFile(std::FILE* file, const ChartInfo& info, const SampleStore& store);

/// Reads a chart file into *info and *store (which is emptied first). A foreign, truncated or
/// damaged file, or one without exactly kChartCurves curves, returns false with a message for
/// the user in *error; callers read into scratch objects so that nothing changes on failure.
bool readChartFile(const std::string& path, ChartInfo* info, SampleStore* store,
                   std::string* error);
/// The same from an open stream, read from its start (the caller closes it).
bool readChartFile(std::FILE* file, ChartInfo* info, SampleStore* store, std::string* error);

}  // namespace orv
