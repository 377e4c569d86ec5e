/*
 * Builds a fixed background once and then draws each frame from it. The background is a vertical
 * grey gradient, slightly blue, sprinkled with single pixels in both target colours from a fixed
 * seed. render copies it and adds a filled red and a filled green disc at centres that depend only
 * on the frame number.
 */
#include "TestScene.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace orvcam {

const cv::Scalar TestScene::kRed(30, 30, 230);
const cv::Scalar TestScene::kGreen(40, 210, 40);

// The radius is a twelfth of the height, but at least 4: 240 rows give 20.
TestScene::TestScene(cv::Size size) : m_size(size), m_radius(std::max(4, size.height / 12)) {
  m_background.create(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    auto* row = m_background.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      // The shade runs from 35 at the top to just under 65 at the bottom (row 120 of 240 gives
      // 50); blue is 10 higher.
      const int shade = 35 + 30 * y / std::max(1, size.height);
      row[x] = cv::Vec3b(static_cast<uchar>(shade + 10), static_cast<uchar>(shade),
                         static_cast<uchar>(shade));
    }
  }
  // Sparse single specks in the target colours: what edge optimisation is there to remove.
  cv::RNG rng(16);
  // The fixed seed puts the specks in the same places every run; 320x240 gives 76800 / 2000 = 38
  // specks, odd ones red and even ones green.
  const int specks = size.area() / 2000;
  for (int i = 0; i < specks; ++i) {
    const cv::Point p(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const cv::Scalar c = i % 2 ? kRed : kGreen;
    m_background.at<cv::Vec3b>(p) =
        cv::Vec3b(static_cast<uchar>(c[0]), static_cast<uchar>(c[1]), static_cast<uchar>(c[2]));
  }
}

cv::Point2d TestScene::centre(int disc, long n) const {
  const double w = m_size.width, h = m_size.height;
  constexpr double kTau = 6.283185307179586;
  if (disc == 0) {
    // Disc 0 goes round an ellipse centred at (0.25w, 0.5h) once every 240 frames.
    const double a = kTau * static_cast<double>(n % 240) / 240.0;
    return {0.25 * w + 0.12 * w * std::cos(a), 0.5 * h + 0.3 * h * std::sin(a)};
  }
  const double a = kTau * static_cast<double>(n % 360) / 360.0;
  // The vertical sine at twice the horizontal rate traces a figure-eight around (0.75w, 0.5h),
  // once every 360 frames.
  return {0.75 * w + 0.12 * w * std::sin(a), 0.5 * h + 0.3 * h * std::sin(2 * a)};
}

void TestScene::render(long n, cv::Mat& out) const {
  m_background.copyTo(out);
  // Sub-pixel centres (4 fractional bits), so the drawn disc sits where the path says.
  constexpr int kShift = 4;
  for (int d = 0; d < 2; ++d) {
    const cv::Point2d c = centre(d, n);
    // The centres are scaled by 16 (1 << kShift) into fixed point, and the radius is shifted to
    // match.
    const cv::Point p(static_cast<int>(std::lround(c.x * 16)),
                      static_cast<int>(std::lround(c.y * 16)));
    cv::circle(out, p, m_radius << kShift, d == 0 ? kRed : kGreen, cv::FILLED, cv::LINE_8, kShift);
  }
}

}  // namespace orvcam
