#pragma once
#include <opencv2/core.hpp>

namespace orvcam {

/// A generated stand-in for a camera: a dark, slightly noisy background with a red disc
/// (target 1) circling in the left half and a green disc (target 2) on a figure-eight in the
/// right half. The paths are known, so tests can check what the tracker finds.
class TestScene {
 public:
  explicit TestScene(cv::Size size);
  cv::Size size() const { return m_size; }
  int radius() const { return m_radius; }
  /// Centre of disc 0 (red) or 1 (green) in frame n.
  cv::Point2d centre(int disc, long n) const;
  /// Draws frame n into out (BGR).
  void render(long n, cv::Mat& out) const;

  static const cv::Scalar kRed;
  static const cv::Scalar kGreen;

 private:
  cv::Size m_size;
  int m_radius;
  cv::Mat m_background;
};

}  // namespace orvcam
