// What the waveform chart draws, read back from its pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "WaveChart.h"

namespace {

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class WaveChartPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(800, 400);
    chart.setLegendVisible(false);
    chart.setBackground(Qt::black);
    chart.setCurveColor(0, QColor(255, 0, 0));
    chart.setCurveVisible(0, true);
    chart.setBottomAutomatic(true);
  }
  QImage render() {
    QImage img(chart.size(), QImage::Format_RGB32);
    QPainter p(&img);
    chart.paintChart(p, img.rect());
    return img;
  }
  // Red within `r` pixels of p.
  static bool redNear(const QImage& img, QPoint p, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        if (img.rect().contains(q) && img.pixelColor(q) == QColor(255, 0, 0)) return true;
      }
    return false;
  }
  static int redCount(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == QColor(255, 0, 0);
    return n;
  }
  WaveChart chart;
};

TEST_F(WaveChartPixels, SingleSpikeAmongAMillionPointsStaysVisible) {
  constexpr int kSpike = 654321;
  for (int i = 0; i < 1000000; ++i) chart.store().appendPoint(0, i, i == kSpike ? 100.0 : 0.0);
  for (bool drawAll : {false, true}) {
    chart.setCurveDrawAllPoints(0, drawAll);
    const QImage img = render();
    const QPoint top = chart.pixelAt(kSpike, 100), base = chart.pixelAt(kSpike, 0);
    // The automatic left axis keeps 10 pixels free above the highest value.
    EXPECT_EQ(chart.plotRect().top() + 10, top.y()) << drawAll;
    EXPECT_TRUE(redNear(img, top)) << drawAll;
    EXPECT_TRUE(redNear(img, base)) << drawAll;
    EXPECT_TRUE(redNear(img, chart.pixelAt(10, 0))) << drawAll;
  }
  chart.setCurveVisible(0, false);
  EXPECT_EQ(0, redCount(render()));
}

TEST_F(WaveChartPixels, WindowedLineRunsToBothEdges) {
  // A ramp far longer than the window: the lines in from the left and out to the right are
  // drawn up to the plot's edges.
  for (int i = 0; i <= 1000; i += 100) chart.store().appendPoint(0, i, i);
  chart.setBottomRange(250, 350);
  chart.setLeftRange(0, 1000);
  const QImage img = render();
  const QRect plot = chart.plotRect();
  EXPECT_TRUE(redNear(img, chart.pixelAt(250, 250)));
  EXPECT_TRUE(redNear(img, chart.pixelAt(300, 300)));
  EXPECT_TRUE(redNear(img, QPoint(plot.right() - 1, chart.pixelAt(349, 349).y())));
  EXPECT_FALSE(redNear(img, chart.pixelAt(300, 900), 3));
}

TEST_F(WaveChartPixels, AppendingDoesNotRepaintButRefreshDoes) {
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  QApplication::processEvents();
  PaintCounter counter;
  chart.installEventFilter(&counter);
  for (int i = 0; i < 1000; ++i) chart.store().appendPoint(0, i, i % 10);
  QApplication::processEvents();
  EXPECT_EQ(0, counter.paints);
  chart.refresh();
  QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 2000);
}

}  // namespace
