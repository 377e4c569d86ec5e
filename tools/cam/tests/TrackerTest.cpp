#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "TestScene.h"
#include "Tracker.h"

using namespace orvcam;

namespace {

orv::cam::TargetSettings red() { return {{240, 12, 150, 255, 150, 255}, false}; }  // wraps
orv::cam::TargetSettings green() { return {{70, 100, 150, 255, 150, 255}, false}; }

orv::cam::TrackingSettings sceneSettings(bool edge = false) {
  orv::cam::TrackingSettings s;
  s.target[0] = red();
  s.target[1] = green();
  s.target[0].edgeOptimise = s.target[1].edgeOptimise = edge;
  return s;
}

}  // namespace

TEST(CamTracker, FindsBothDiscsOnTheirPathsWithinTwoPixels) {
  for (cv::Size size : {cv::Size(640, 480), cv::Size(320, 240), cv::Size(1280, 800)}) {
    TestScene scene(size);
    Tracker tracker;
    for (bool edge : {false, true}) {
      tracker.setSettings(sceneSettings(edge));
      cv::Mat frame;
      for (long n = 0; n < 360; n += 7) {
        scene.render(n, frame);
        const auto fix = tracker.process(frame);
        for (int t = 0; t < 2; ++t) {
          ASSERT_TRUE(fix[t].found) << size << " frame " << n << " target " << t;
          const cv::Point2d want = scene.centre(t, n);
          EXPECT_LE(cv::norm(fix[t].centroid - want), 2.0)
              << size << " frame " << n << " target " << t << " edge " << edge;
        }
      }
    }
  }
}

TEST(CamTracker, ResultCarriesRoundedCentresAndSceneSize) {
  TestScene scene({640, 480});
  Tracker tracker;
  tracker.setSettings(sceneSettings());
  cv::Mat frame;
  scene.render(30, frame);
  const auto r = toResult(tracker.process(frame), frame.size());
  EXPECT_TRUE(r.found1 && r.found2);
  EXPECT_NEAR(r.x1, scene.centre(0, 30).x, 2.5);
  EXPECT_NEAR(r.y2, scene.centre(1, 30).y, 2.5);
  EXPECT_EQ(r.sceneW, 640);
  EXPECT_EQ(r.sceneH, 480);
}

TEST(CamTracker, ThresholdsChooseTheTarget) {
  TestScene scene({640, 480});
  cv::Mat frame;
  scene.render(0, frame);
  Tracker tracker;
  orv::cam::TrackingSettings s;
  // Target 1 set to green finds the green disc; target 2 on a hue nothing has finds nothing.
  s.target[0] = green();
  s.target[1] = {{30, 50, 150, 255, 150, 255}, false};
  tracker.setSettings(s);
  auto fix = tracker.process(frame);
  ASSERT_TRUE(fix[0].found);
  EXPECT_LE(cv::norm(fix[0].centroid - scene.centre(1, 0)), 2.0);
  EXPECT_FALSE(fix[1].found);
  const auto r = toResult(fix, frame.size());
  EXPECT_FALSE(r.found2);
  EXPECT_EQ(r.x2, 0);

  // The same hue without the saturation floor takes in the whole background: the largest
  // blob is then the background, nowhere near the disc.
  s.target[0] = {{0, 255, 0, 255, 0, 255}, false};
  tracker.setSettings(s);
  fix = tracker.process(frame);
  ASSERT_TRUE(fix[0].found);
  EXPECT_NEAR(fix[0].area, 640 * 480, 1);
  EXPECT_NEAR(fix[0].centroid.x, 319.5, 0.01);

  // Red needs the hue range that wraps through 0; a plain 240 … 255 misses the disc.
  s.target[0] = {{240, 255, 150, 255, 150, 255}, false};
  tracker.setSettings(s);
  EXPECT_FALSE(tracker.process(frame)[0].found);
}

TEST(CamTracker, EdgeOptimisationRemovesSpecksAndThinSpursAndFillsHoles) {
  // A disc with a long one-pixel spur and a small hole, plus a speck the same colour.
  cv::Mat img(240, 320, CV_8UC3, cv::Scalar(40, 40, 40));
  cv::circle(img, {100, 120}, 30, TestScene::kGreen, cv::FILLED);
  cv::line(img, {130, 120}, {310, 120}, TestScene::kGreen, 1);
  cv::rectangle(img, {99, 119}, {101, 121}, cv::Scalar(40, 40, 40), cv::FILLED);
  img.at<cv::Vec3b>(10, 10) = cv::Vec3b(40, 210, 40);
  orv::cam::TrackingSettings s;
  s.target[0] = green();
  Tracker tracker;

  tracker.setSettings(s);
  auto raw = tracker.process(img)[0];
  ASSERT_TRUE(raw.found);
  EXPECT_GT(raw.centroid.x, 103.0);  // the spur pulls the centre to the right
  const int rawMask = cv::countNonZero(tracker.mask(0));

  s.target[0].edgeOptimise = true;
  tracker.setSettings(s);
  auto clean = tracker.process(img)[0];
  ASSERT_TRUE(clean.found);
  EXPECT_LE(cv::norm(clean.centroid - cv::Point2d(100, 120)), 1.0);
  EXPECT_EQ(tracker.mask(0).at<uchar>(10, 10), 0);      // speck gone
  EXPECT_EQ(tracker.mask(0).at<uchar>(120, 100), 255);  // hole filled
  EXPECT_EQ(tracker.mask(0).at<uchar>(120, 250), 0);    // spur gone
  EXPECT_LT(cv::countNonZero(tracker.mask(0)), rawMask);
}
