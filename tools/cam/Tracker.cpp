/*
 * process converts the frame to HSV once, then find thresholds it for each target into that
 * target's mask. Edge optimisation optionally opens and then closes the mask. The mask is then
 * split into 8-connected blobs, and the largest one gives the fix. The masks stay in the tracker
 * for display until the next process call. toResult turns the two fixes into the message fields.
 */
#include "Tracker.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace orvcam {

std::array<TargetFix, 2> Tracker::process(const cv::Mat& bgr) {
  // The full hue range (0 … 255) matches the page's 0 … 255 bars.
  cv::cvtColor(bgr, m_hsv, cv::COLOR_BGR2HSV_FULL);
  return {find(0), find(1)};
}

TargetFix Tracker::find(int target) {
  const orv::cam::TargetSettings& t = m_settings.target[target];
  const auto& b = t.bounds;  // hmin hmax smin smax vmin vmax
  cv::Mat& mask = m_mask[target];
  // When MIN is above MAX, two ranges are joined: 240 and 10 match hues 240 to 255 together with 0
  // to 10.
  if (b[0] <= b[1]) {
    cv::inRange(m_hsv, cv::Scalar(b[0], b[2], b[4]), cv::Scalar(b[1], b[3], b[5]), mask);
  } else {
    cv::inRange(m_hsv, cv::Scalar(b[0], b[2], b[4]), cv::Scalar(255, b[3], b[5]), mask);
    cv::inRange(m_hsv, cv::Scalar(0, b[2], b[4]), cv::Scalar(b[1], b[3], b[5]), m_tmp);
    cv::bitwise_or(mask, m_tmp, mask);
  }
  if (t.edgeOptimise) {
    // The 5x5 ellipse kernel is built on first use and then reused.
    if (m_kernel.empty()) m_kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5});
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN, m_kernel);
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, m_kernel);
  }
  TargetFix fix;
  const int n = cv::connectedComponentsWithStats(mask, m_labels, m_stats, m_centroids, 8, CV_32S);
  // Label 0 is the background and is skipped. With the area starting at 0, any blob wins over
  // none, and on a tie the lower label is kept.
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (m_stats.at<int>(i, cv::CC_STAT_AREA) > fix.area) {
      fix.area = m_stats.at<int>(i, cv::CC_STAT_AREA);
      best = i;
    }
  if (best > 0) {
    fix.found = true;
    fix.centroid = {m_centroids.at<double>(best, 0), m_centroids.at<double>(best, 1)};
  }
  return fix;
}

orv::cam::TrackingResult toResult(const std::array<TargetFix, 2>& fix, cv::Size scene) {
  orv::cam::TrackingResult r;
  r.found1 = fix[0].found;
  // Centroids are rounded to whole pixels; a target that was not found sends 0, 0.
  r.x1 = fix[0].found ? static_cast<int32_t>(std::lround(fix[0].centroid.x)) : 0;
  r.y1 = fix[0].found ? static_cast<int32_t>(std::lround(fix[0].centroid.y)) : 0;
  r.found2 = fix[1].found;
  r.x2 = fix[1].found ? static_cast<int32_t>(std::lround(fix[1].centroid.x)) : 0;
  r.y2 = fix[1].found ? static_cast<int32_t>(std::lround(fix[1].centroid.y)) : 0;
  r.sceneW = scene.width;
  r.sceneH = scene.height;
  return r;
}

}  // namespace orvcam
