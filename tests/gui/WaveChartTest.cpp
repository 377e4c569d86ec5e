// What the waveform chart draws, read back from its pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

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

TEST_F(WaveChartPixels, ASparseWindowIsDrawnThroughItsPointsAndStaysInsideThePlot) {
  // Under two points a pixel column the line goes through every point, written straight into
  // the image: values far off the plot, a gap and the lines in from beyond the window's edges
  // must neither leave the plot nor reduce columns.
  const double values[] = {0, 1e9, -1e9, 5, NAN, 5, -5, 3e38, 0, 2, -2, 0};
  for (int i = 0; i < 600; ++i) chart.store().appendPoint(0, i, values[i % 12] + (i % 5) * 0.1);
  chart.setBottomRange(100, 500);
  chart.setLeftRange(-10, 10);
  const quint64 reductions = chart.columnReductions();
  const QImage img = render();
  EXPECT_EQ(reductions, chart.columnReductions());
  const QRect plot = chart.plotRect().adjusted(0, 0, 1, 1);
  int inside = 0, outside = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == QColor(255, 0, 0)) ++(plot.contains(x, y) ? inside : outside);
  EXPECT_EQ(0, outside);
  EXPECT_GT(inside, plot.height() * 20);  // the steep lines to the far values cross the plot
  EXPECT_TRUE(redNear(img, chart.pixelAt(243, 5.3)));  // (243: 5 + 0.3), its neighbours the gap
  EXPECT_TRUE(redNear(img, chart.pixelAt(246, -4.9)));
}

TEST_F(WaveChartPixels, UnchangedCurvesAreNotReducedAgain) {
  for (int k = 0; k < 3; ++k) {
    chart.setCurveVisible(k, true);
    for (int i = 0; i < 200000; ++i) chart.store().appendPoint(k, i, std::sin(i * 0.001) + k);
  }
  chart.setBottomRange(0, 300000);
  chart.setLeftRange(-5, 5);
  render();
  const quint64 first = chart.columnReductions();
  EXPECT_EQ(3u, first);
  const int width = chart.plotRect().width();
  render();                   // an expose or a refresh without new data
  chart.setLeftRange(-4, 6);  // and another y scale on the same plot width
  const QImage before = render();
  ASSERT_EQ(width, chart.plotRect().width());
  EXPECT_EQ(first, chart.columnReductions());

  // New points: only their curve is reduced again, and the picture shows them.
  for (int i = 200000; i < 250000; ++i) chart.store().appendPoint(0, i, -3.0);
  const QImage after = render();
  EXPECT_EQ(first + 1, chart.columnReductions());
  const QPoint added = chart.pixelAt(225000, -3.0);
  EXPECT_FALSE(redNear(before, added));
  EXPECT_TRUE(redNear(after, added));

  // A cleared curve disappears; a new window or width reduces every shown curve.
  chart.store().clearCurve(0);
  EXPECT_EQ(0, redCount(render()));
  chart.setBottomRange(1000, 101000);
  render();
  EXPECT_EQ(first + 3, chart.columnReductions());
  chart.resize(700, 400);
  render();
  EXPECT_EQ(first + 5, chart.columnReductions());
}

TEST_F(WaveChartPixels, OverlappingCurvesLookTheSameOnAnyImage) {
  // Dense curves on top of each other: on a plain 32-bit image the strokes are written
  // straight into the pixels, skipping what later curves cover; on any other image the
  // painter draws everything in curve order. Both must show the same picture. In a sparse
  // window (under two points a column) the one-pixel lines are walked by the chart on one and
  // by the painter on the other, which may put a steep line's pixel a column or row apart:
  // there a pixel counts as different when the other picture has not its colour within one
  // pixel, and a few such pixels are where the two walks end a line differently.
  for (int k = 0; k < 8; ++k) {
    chart.setCurveVisible(k, true);
    chart.setCurveColor(k, QColor::fromHsv(k * 45, 255, 255));
    chart.setCurveLineWidth(k, 1 + k % 3);
    for (int i = 0; i < 100000; ++i)
      chart.store().appendPoint(
          k, i, i % 3000 == 17 ? NAN : std::sin(i * 0.003 * (k + 1)) + (i % 7) * 0.1);
  }
  chart.setCurveColor(2, QColor(255, 255, 255, 128));  // see-through strokes hide nothing
  chart.setCurveDrawAllPoints(5, true);
  chart.setBottomRange(0, 100000);
  const QRect plot = chart.plotRect();
  for (const auto& window : {std::pair<double, double>{0, 100000}, {50000, 50900}}) {
    chart.setBottomRange(window.first, window.second);
    const QImage direct = render();
    QImage painted(chart.size(), QImage::Format_RGB888);
    {
      QPainter p(&painted);
      chart.paintChart(p, painted.rect());
    }
    painted = painted.convertToFormat(QImage::Format_RGB32);
    const int reach = window.first > 0 ? 1 : 0;
    auto near = [&](const QImage& img, int x, int y, const QColor& c) {
      // Blending rounds differently on the two formats (the dotted grid, the see-through
      // curve); a curve drawn in the wrong order would differ by far more.
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          const QColor o = img.pixelColor(x + dx, y + dy);
          if (std::abs(o.red() - c.red()) <= 2 && std::abs(o.green() - c.green()) <= 2 &&
              std::abs(o.blue() - c.blue()) <= 2)
            return true;
        }
      return false;
    };
    int differing = 0, topCurve = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
      for (int x = plot.left(); x <= plot.right(); ++x) {
        const QColor a = direct.pixelColor(x, y), b = painted.pixelColor(x, y);
        differing += !near(painted, x, y, a) || !near(direct, x, y, b);
        topCurve += a.rgb() == chart.curve(7).color.rgb();
      }
    if (reach == 0)
      EXPECT_EQ(0, differing) << window.first;
    else  // curves drawn out of order would differ wherever they cross: most of this picture
      EXPECT_LT(differing, plot.width() * plot.height() / 30) << window.first;
    EXPECT_GT(topCurve, plot.width()) << window.first;
  }
}

TEST_F(WaveChartPixels, DrawAllPointsUsesColumnsOnceTheWindowIsDense) {
  // Points per pixel column of an 800-pixel chart: a polyline through 200 000 points looks
  // like the column strokes and costs a thousand times more, so a dense window draws columns;
  // a sparse one still draws every segment.
  for (int i = 0; i < 200000; ++i)
    chart.store().appendPoint(0, i, std::sin(i * 0.0007) + (i % 13) * 0.05);
  chart.setLeftRange(-2, 2);
  struct Case {
    double x0, x1;
    bool columns;
  } cases[] = {{0, 199999, true}, {1000, 1100, false}, {1000, 3000, true}};
  for (const Case& c : cases) {
    chart.setBottomRange(c.x0, c.x1);
    chart.setCurveDrawAllPoints(0, false);
    const QImage strokes = render();
    chart.setCurveDrawAllPoints(0, true);
    const QImage all = render();
    const int plotWidth = chart.plotRect().width();
    const bool dense = (c.x1 - c.x0) > 2 * plotWidth;
    ASSERT_EQ(c.columns, dense) << c.x0;
    if (c.columns) {
      EXPECT_EQ(strokes, all) << c.x0;
    } else {
      // Every segment of the sparse window: each point lies on the picture.
      for (double x = c.x0; x <= c.x1; x += 7) {
        const double y = std::sin(x * 0.0007) + (int(x) % 13) * 0.05;
        EXPECT_TRUE(redNear(all, chart.pixelAt(x, y))) << x;
      }
    }
  }
}

TEST_F(WaveChartPixels, ZoomRectangleIsDrawnOverTheKeptPicture) {
  for (int i = 0; i < 100000; ++i) chart.store().appendPoint(0, i, std::sin(i * 0.001));
  chart.setCurveDrawAllPoints(0, true);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  const QImage before = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const quint64 renders = chart.frameRenders();
  ASSERT_GT(renders, 0u);

  const QRect plot = chart.plotRect();
  const QPoint from = plot.topLeft() + QPoint(40, 30), to = from + QPoint(300, 200);
  QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 10; ++step) {
    QTest::mouseMove(&chart, from + (to - from) * step / 10);
    QApplication::processEvents();
  }
  const QImage dragged = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(renders, chart.frameRenders());
  // The dashed rectangle is there, and nothing else changed.
  const QColor ink(0xC8, 0xC8, 0xC8);
  int onEdge = 0, elsewhere = 0;
  const QRect band = QRect(from, to).adjusted(0, 0, 1, 1);  // a stroked outline is a pixel wider
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      if (before.pixel(x, y) == dragged.pixel(x, y)) continue;
      const bool edge =
          (x == band.left() || x == band.right() || y == band.top() || y == band.bottom()) &&
          band.contains(x, y);
      if (!edge) {
        ++elsewhere;
        continue;
      }
      ++onEdge;
      EXPECT_EQ(ink, dragged.pixelColor(x, y));
    }
  EXPECT_GT(onEdge, band.width());
  EXPECT_EQ(0, elsewhere);

  // Releasing zooms, which draws the chart afresh.
  chart.setZoomAnimation(1, 0);
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_TRUE(chart.isZoomed());
  QTRY_VERIFY_WITH_TIMEOUT(chart.frameRenders() > renders, 5000);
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

// The picture drawn straight into the window's backing store is the one the chart draws
// anywhere else, at the chart's place in the window, and a repaint of only part of it still
// shows the whole picture.
TEST(WaveChartOnScreen, BackingStoreHoldsThePicture) {
  QWidget window;
  window.resize(700, 420);
  auto* chart = new WaveChart(&window);
  chart->setGeometry(37, 21, 600, 360);
  chart->setCurveVisible(0, true);
  chart->setCurveColor(0, Qt::red);
  chart->setCurveVisible(1, true);
  chart->setCurveColor(1, Qt::green);
  for (int i = 0; i < 3000; ++i) {
    chart->store().appendPoint(0, i, std::sin(i * 0.01));
    chart->store().appendPoint(1, i, std::cos(i * 0.003));
  }
  chart->setBottomRange(1000, 2500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();

  auto onScreen = [&] {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(chart->geometry());
  };
  auto expected = [&] {
    QImage img(chart->size(), QImage::Format_RGB32);
    QPainter p(&img);
    chart->paintChart(p, img.rect());
    return img;
  };
  EXPECT_EQ(expected(), onScreen());

  for (int i = 3000; i < 3100; ++i) chart->store().appendPoint(0, i, std::sin(i * 0.01));
  chart->setBottomRange(1100, 2600);  // the follow step
  QApplication::processEvents();
  const QImage followed = onScreen();
  EXPECT_EQ(expected(), followed);

  chart->update(QRect(50, 40, 100, 80));  // an expose of a part
  QApplication::processEvents();
  EXPECT_EQ(followed, onScreen());
  chart->store().appendPoint(1, 3000, 0.5);
  chart->update(QRect(0, 0, 30, 30));  // a part, with the picture out of date
  QApplication::processEvents();
  chart->update();
  QApplication::processEvents();
  EXPECT_EQ(expected(), onScreen());
}

// The legend's pixels are kept between pictures: after any change the picture is the one a
// chart drawing for the first time makes.
TEST(WaveChartLegend, KeptLegendShowsEveryChange) {
  using Change = std::function<void(WaveChart&)>;
  auto feed = [](int from, int to) {
    return [from, to](WaveChart& c) {
      for (int i = from; i < to; ++i)
        for (int k = 0; k < 3; ++k) c.store().appendPoint(k, i, std::sin(i * 0.01 * (k + 1)));
      c.setBottomRange(std::max(0, to - 500), to);
    };
  };
  const std::vector<std::pair<const char*, Change>> steps = {
      {"start",
       [&](WaveChart& c) {
         c.resize(640, 300);
         for (int k = 0; k < 3; ++k) c.setCurveVisible(k, true);
         feed(0, 600)(c);
       }},
      {"new data only", feed(600, 650)},
      {"title", [](WaveChart& c) { c.setCurveTitle(1, QStringLiteral("横滚角")); }},
      {"colour", [](WaveChart& c) { c.setCurveColor(2, QColor(10, 200, 90)); }},
      {"hidden curve", [](WaveChart& c) { c.setCurveVisible(0, false); }},
      {"curve shown", [](WaveChart& c) { c.setCurveVisible(7, true); }},
      {"background", [](WaveChart& c) { c.setBackground(QColor(240, 240, 230)); }},
      {"last values", [](WaveChart& c) { c.setLegendStyle(WaveChart::LegendStyle::LastValues); }},
      {"new last values", feed(650, 700)},
      {"titles", [](WaveChart& c) { c.setLegendStyle(WaveChart::LegendStyle::Automatic); }},
      {"narrower", [](WaveChart& c) { c.resize(300, 300); }},
      {"font", [](WaveChart& c) { c.setFont(QFont(c.font().family(), 14)); }},
      {"legend hidden", [](WaveChart& c) { c.setLegendVisible(false); }},
      {"legend shown", [](WaveChart& c) { c.setLegendVisible(true); }},
      {"low", [](WaveChart& c) { c.resize(300, 120); }},
  };
  auto picture = [](WaveChart& c) {
    QImage img(c.size(), QImage::Format_RGB32);
    QPainter p(&img);
    p.setFont(c.font());
    c.paintChart(p, img.rect());
    return img;
  };
  WaveChart kept;
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].second(kept);
    const QImage shown = picture(kept);
    EXPECT_EQ(shown, picture(kept)) << steps[i].first;  // drawn again from the kept legend
    WaveChart fresh;
    for (size_t j = 0; j <= i; ++j) steps[j].second(fresh);
    EXPECT_EQ(picture(fresh), shown) << steps[i].first;
  }
}
