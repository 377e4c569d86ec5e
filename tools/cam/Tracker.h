#pragma once
#include <array>
#include <opencv2/core.hpp>

#include "CameraMessages.h"

namespace orvcam {

struct TargetFix {
  bool found = false;
  cv::Point2d centroid;  // image coordinates of the largest blob's centre
  int area = 0;          // pixels of that blob
};

/// Finds two colour targets in a BGR image: HSV thresholds (hue on 0 … 255; a MIN above MAX
/// on the hue channel means the range wraps through red), optional edge optimisation
/// (morphological open, then close), then the centroid of the largest blob.
class Tracker {
 public:
  void setSettings(const orv::cam::TrackingSettings& s) { m_settings = s; }
  const orv::cam::TrackingSettings& settings() const { return m_settings; }
  std::array<TargetFix, 2> process(const cv::Mat& bgr);
  /// The binary mask of target 0 or 1 from the last frame.
  const cv::Mat& mask(int target) const { return m_mask[target]; }

 private:
  TargetFix find(int target);

  orv::cam::TrackingSettings m_settings;
  cv::Mat m_hsv, m_tmp, m_labels, m_stats, m_centroids;
  std::array<cv::Mat, 2> m_mask;
  cv::Mat m_kernel;
};

/// The result message fields for one frame.
orv::cam::TrackingResult toResult(const std::array<TargetFix, 2>& fix, cv::Size scene);

}  // namespace orvcam
