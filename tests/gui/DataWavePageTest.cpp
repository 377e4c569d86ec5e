// The data waveform page driven through its named controls, fed by real frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cmath>

#include "DataWavePage.h"
#include "Envelope.h"
#include "FakeHost.h"
#include "FrameParser.h"

namespace {

// Packs each value as a 16-bit big-endian field through orv::putBe16. The cast keeps the low 16
// bits, so {1196, 50} gives four payload bytes.
std::vector<uint8_t> be16s(std::initializer_list<int> values) {
  std::vector<uint8_t> p;
  for (int v : values) orv::putBe16(p, static_cast<uint16_t>(v));
  return p;
}

// Builds a type 0x02 downlink frame carrying nine consecutive values base … base+8. The tests read
// curve k as receiving base+k, so sensorFrame(202) puts 210 on curve 8.
std::vector<uint8_t> sensorFrame(int base) {
  return orv::buildDownlink(0x02, be16s({base, base + 1, base + 2, base + 3, base + 4, base + 5,
                                         base + 6, base + 7, base + 8}));
}

// Payload of 13 bytes: four 16-bit fields with rol100 first, then altPrs100 as a 32-bit big-endian
// integer written from its top byte down, then one trailing byte. The tests read rol100 / 100 on
// curve 9 and altPrs100 / 100 on curve 13, with five curves (9 to 13) fed per frame.
std::vector<uint8_t> statusFrame(int rol100, int altPrs100) {
  std::vector<uint8_t> p = be16s({rol100, 0, 0, 0});
  for (int s = 24; s >= 0; s -= 8) p.push_back(static_cast<uint8_t>(altPrs100 >> s));
  p.push_back(0xA0);
  return orv::buildDownlink(0x01, p);
}

// Type 0x04 with 22 payload bytes all set to 1; the tests only check that it puts one point each
// on curves 14 and 15.
std::vector<uint8_t> gpsFrame() { return orv::buildDownlink(0x04, std::vector<uint8_t>(22, 1)); }
// Type 0x06 with eight 16-bit values, of which the first four reach curves 16 to 19, so curve 19
// reads 1400.
std::vector<uint8_t> motoFrame() {
  return orv::buildDownlink(0x06, be16s({1100, 1200, 1300, 1400, 0, 0, 0, 0}));
}
// Type 0x05; the first test shows it neither feeds a curve nor advances WAVE_XCNT.
std::vector<uint8_t> powerFrame() { return orv::buildDownlink(0x05, be16s({1196, 50})); }

// Returns the X coordinates of curve k in stored order, used to check which counter value each
// frame was plotted at.
std::vector<double> xs(const orv::SampleStore& s, int k) {
  std::vector<double> v;
  for (size_t i = 0; i < s.size(k); ++i) v.push_back(s.x(k, i));
  return v;
}

// Fixture wiring a real FrameParser to the page. The parser decodes into the host's telemetry
// state and, through setWaveFeed, into the page's wave feed, which fills chart1's store.
class WavePageTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: host before page, and hooks before parser. That
  // order lets page take host and parser take hooks here; reordering the fields would hand them
  // objects not yet constructed.
  WavePageTest() : page(host), parser(host.state().tele, hooks) {
    parser.setWaveFeed(&page.waveFeed());
  }
  // Hands the whole buffer to the parser in one call, so each frame is decoded as soon as it is
  // fed.
  void feed(const std::vector<uint8_t>& f) { parser.AnalyseFrames(f.data(), f.size()); }
  orv::WaveFeed& wf() { return page.waveFeed(); }
  orv::SampleStore& store() { return page.chart1->store(); }
  // Points 1 … n on curve 0 with the counter where the parser would leave it.
  void samples(int n) {
    for (int i = 1; i <= n; ++i) store().appendPoint(0, i, std::sin(i * 0.01));
    // For example, samples(3000) leaves the largest X at 3000 and WAVE_XCNT at 3001, the X the
    // next frame would get.
    wf().WAVE_XCNT = n + 1;
  }
  // The current bottom-axis range of chart1 as (min, max), that is, the visible time window.
  std::pair<double, double> window() const {
    return {page.chart1->bottomMin(), page.chart1->bottomMax()};
  }
  // Setting the spin box alone does not repage (see the Enter test), so Pagenum_change is called
  // to apply the width as Enter would.
  void setPagenum(int p) {
    page.RzNumericEdit_wave_pagenum->setValue(p);
    page.Pagenum_change();
  }
  // Fixes the page size and waits until the window is exposed, so that plotRect and the pixel
  // mapping reflect real geometry before mouse gestures are simulated.
  void showPage() {
    page.resize(1142, 693);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.chart1->repaint();  // lays the chart out as the user sees it
  }
  QMessageBox* messageBox() const { return page.findChild<QMessageBox*>(); }

  FakeHost host;
  DataWavePage page;
  orv::ParserHooks hooks;
  orv::FrameParser parser;
};

// Frames take X from WAVE_XCNT in arrival order whatever their type. The first sensor frame lands
// at X 0, then status and sensor frames alternate at 1 … 6, and the gps and moto frames follow at
// 7 and 8.
TEST_F(WavePageTest, FirstSampleAfterStartIsPlottedAtZeroAndFramesInterleave) {
  wf().WAVE_ZOOM[9] = 2.0f;
  feed(sensorFrame(100));  // X = 0: counted and plotted there
  EXPECT_EQ(1, wf().WAVE_XCNT);
  EXPECT_EQ(9u, store().totalPoints());
  for (int i = 0; i < 3; ++i) {
    feed(statusFrame(1234, 500));
    feed(sensorFrame(200 + i));
  }
  feed(powerFrame());  // feeds no curve and does not count
  EXPECT_EQ(7, wf().WAVE_XCNT);
  EXPECT_EQ((std::vector<double>{0, 2, 4, 6}), xs(store(), 0));
  EXPECT_EQ((std::vector<double>{0, 2, 4, 6}), xs(store(), 8));
  EXPECT_EQ((std::vector<double>{1, 3, 5}), xs(store(), 9));
  EXPECT_EQ((std::vector<double>{1, 3, 5}), xs(store(), 13));
  EXPECT_FLOAT_EQ(24.68f, store().y(9, 0));  // 12.34 × zoom 2
  EXPECT_FLOAT_EQ(5.0f, store().y(13, 0));   // ALT_PRS only
  EXPECT_FLOAT_EQ(210.0f, store().y(8, 3));

  feed(gpsFrame());
  feed(motoFrame());
  // Expected counts per curve: curves 0–8 get four points from four sensor frames, 9–13 get three
  // from three status frames, 14–15 get one from the gps frame, and 16–19 get one from the moto
  // frame.
  for (int k = 0; k < 20; ++k) {
    const bool sensor = k < 9, gps = k == 14 || k == 15, moto = k >= 16;
    EXPECT_EQ(gps || moto ? 1u : sensor ? 4u : 3u, store().size(k)) << k;
  }
  // The gps frame arrived when the counter stood at 7 and the moto frame when it stood at 8.
  EXPECT_EQ(7, store().x(14, 0));
  EXPECT_EQ(8, store().x(19, 0));
  EXPECT_FLOAT_EQ(1400.0f, store().y(19, 0));
}

// The mode button cycles from flight to user to off and back to flight. Curve titles switch
// between the flight names and Series1…Series20, while points already stored are kept.
TEST_F(WavePageTest, ModeButtonCyclesCaptionsTitlesAndKeepsCurves) {
  auto* btn = page.findChild<QPushButton*>("btn_wave_type");
  ASSERT_NE(nullptr, btn);
  EXPECT_EQ(QString("飞控波形"), btn->text());
  EXPECT_EQ(QString("ROL"), page.chart1->curve(9).title);
  EXPECT_EQ(QString("MOTO4"), page.chart1->curve(19).title);
  feed(sensorFrame(1));
  feed(sensorFrame(2));

  QTest::mouseClick(btn, Qt::LeftButton);
  EXPECT_EQ(QString("用户波形"), btn->text());
  EXPECT_FALSE(wf().Wave_Show_Flywave);
  EXPECT_TRUE(wf().Wave_Show_Userwave);
  EXPECT_EQ(QString("Series1"), page.chart1->curve(0).title);
  EXPECT_EQ(QString("Series20"), page.chart1->curve(19).title);
  feed(sensorFrame(3));  // flight frames no longer feed the curves
  EXPECT_EQ(2, wf().WAVE_XCNT);
  wf().queue(0, 7.5);  // what a user frame's values do
  ++wf().WAVE_XCNT;
  // The counter is already 3 when drain runs, yet the queued value is stored at X 2, the count at
  // the moment it was queued.
  wf().drain();
  EXPECT_EQ((std::vector<double>{0, 1, 2}), xs(store(), 0));
  EXPECT_FLOAT_EQ(7.5f, store().y(0, 2));

  // In the off mode neither source feeds the chart, and the titles stay as they were in user mode.
  QTest::mouseClick(btn, Qt::LeftButton);
  EXPECT_EQ(QString("波形关闭"), btn->text());
  EXPECT_FALSE(wf().Wave_Show_Flywave || wf().Wave_Show_Userwave);
  EXPECT_EQ(QString("Series1"), page.chart1->curve(0).title);

  // Back in flight mode the flight titles return, and curve 0 still holds its three points.
  QTest::mouseClick(btn, Qt::LeftButton);
  EXPECT_EQ(QString("飞控波形"), btn->text());
  EXPECT_EQ(QString("ACC_X"), page.chart1->curve(0).title);
  EXPECT_EQ(3u, store().size(0));
}

// In these cases followStep sets the scroll maximum and value to WAVE_XCNT − width, but never
// lower than the maximum already was, and the window becomes [value, value + width]. With width
// 1500 and 1600 counted that gives 100 and [100, 1600]; at or under one page it stays 0; a maximum
// of 950, above 1000 − 100, stays put.
TEST_F(WavePageTest, FollowStepKeepsTheWindowOnTheNewestSample) {
  struct Case {
    int pagenum, xcnt, startMax;
    int wantMax;
    double from, to;
  } cases[] = {
      {1500, 1600, 0, 100, 100, 1600},   // sensor frames only, past one page
      {2000, 2500, 0, 500, 500, 2500},   // the status bar's own example
      {1500, 1500, 0, 0, 0, 1500},       // exactly one page: nothing moves
      {1500, 900, 0, 0, 0, 1500},        // less than a page: only a repaint
      {100, 1000, 950, 950, 950, 1050},  // the range already reaches further
  };
  for (const Case& c : cases) {
    // Each case builds its own host and page so no scroll or width state leaks between cases; the
    // fixture's page is not involved.
    FakeHost h;
    DataWavePage p(h);
    p.RzNumericEdit_wave_pagenum->setValue(c.pagenum);
    p.Pagenum_change();
    p.scr_wave_b->setMaximum(c.startMax);
    p.scr_wave_b->setValue(c.startMax);
    p.waveFeed().WAVE_XCNT = c.xcnt;
    p.followStep();
    EXPECT_EQ(c.wantMax, p.scr_wave_b->maximum()) << c.xcnt;
    EXPECT_EQ(c.wantMax, p.scr_wave_b->value()) << c.xcnt;
    EXPECT_EQ(c.from, p.chart1->bottomMin()) << c.xcnt;
    EXPECT_EQ(c.to, p.chart1->bottomMax()) << c.xcnt;
  }
}

TEST_F(WavePageTest, WindowJumpsBackWhileDataFlowsButStaysPutWhenOff) {
  // The 1601 frames are counted at X 0 … 1600, leaving the counter at 1601 and, after followStep,
  // the scroll value at 1601 − 1500 = 101.
  for (int i = 0; i < 1601; ++i) feed(sensorFrame(i));
  page.followStep();
  EXPECT_EQ(1601, wf().WAVE_XCNT);
  EXPECT_EQ(101, page.scr_wave_b->value());

  page.scr_wave_b->setValue(20);  // the user scrolls back
  EXPECT_EQ(std::make_pair(20.0, 1520.0), window());
  // One more frame brings the counter to 1602, and followStep pulls the window back to the newest
  // data at [102, 1602], overriding the user's scroll.
  feed(sensorFrame(0));
  page.followStep();
  EXPECT_EQ(std::make_pair(102.0, 1602.0), window());

  auto* btn = page.findChild<QPushButton*>("btn_wave_type");
  // Two clicks from flight mode pass through user mode to off.
  QTest::mouseClick(btn, Qt::LeftButton);
  QTest::mouseClick(btn, Qt::LeftButton);  // off
  page.scr_wave_b->setValue(20);
  // With both sources off these frames are not counted, and followStep leaves the user's window
  // untouched.
  for (int i = 0; i < 50; ++i) feed(sensorFrame(i));
  page.followStep();
  EXPECT_EQ(1602, wf().WAVE_XCNT);
  EXPECT_EQ(std::make_pair(20.0, 1520.0), window());
}

TEST_F(WavePageTest, EnterInTheWidthBoxRepages) {
  QSpinBox* box = page.findChild<QSpinBox*>("RzNumericEdit_wave_pagenum");
  ASSERT_NE(nullptr, box);
  // With the counter at 1000, a page 20 wide scrolls to 1000 − 20 = 980 and shows [980, 1000].
  wf().WAVE_XCNT = 1000;
  box->selectAll();
  QTest::keyClicks(box, "20");
  EXPECT_EQ(1500, page.WAVE_PAGENUM);  // typing alone changes nothing
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(20, page.WAVE_PAGENUM);
  EXPECT_EQ(980, page.scr_wave_b->maximum());
  EXPECT_EQ(980, page.scr_wave_b->value());
  EXPECT_EQ(std::make_pair(980.0, 1000.0), window());

  box->selectAll();
  QTest::keyClicks(box, "2000");
  // Keypad Enter applies the width too. A width of 2000 exceeds the 1000 counted, so the maximum
  // drops from 980 to 0 and the window starts at 0; unlike followStep, repaging can lower the
  // maximum.
  QTest::keyClick(box, Qt::Key_Enter);
  EXPECT_EQ(2000, page.WAVE_PAGENUM);
  EXPECT_EQ(0, page.scr_wave_b->maximum());
  EXPECT_EQ(std::make_pair(0.0, 2000.0), window());
}

TEST_F(WavePageTest, EnterTwiceWithTheSameWidthKeepsTheLeftEdge) {
  // The second Enter moves no scroll bar, so the page alone sets the window: left edge n − width.
  samples(3000);  // n = 3001
  // followStep first puts the window at [1501, 3001], the newest 1500 samples.
  page.followStep();
  QSpinBox* box = page.RzNumericEdit_wave_pagenum;
  box->selectAll();
  QTest::keyClicks(box, "800");
  // Both presses give the same result, 3001 − 800 = 2201.
  for (int press = 1; press <= 2; ++press) {
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(std::make_pair(2201.0, 3001.0), window()) << press;
    EXPECT_EQ(2201, page.scr_wave_b->value()) << press;
  }
}

// Show-all makes the bottom axis automatic over the visible data; leaving it repages from the
// largest stored X. With 3000 samples the maximum is 3000 − 1500 = 1500 and the window [1500,
// 3000]; with 500 it is 0 and [0, 1500].
TEST_F(WavePageTest, ShowAllAndBack) {
  struct Case {
    int samples;
    int wantMax;
    double from, to;
  } cases[] = {{3000, 1500, 1500, 3000}, {500, 0, 0, 1500}};
  for (const Case& c : cases) {
    FakeHost h;
    DataWavePage p(h);
    // Points go on curve 3, which is hidden by default (only curves 0–2 start visible), at X 1 …
    // samples.
    for (int i = 1; i <= c.samples; ++i) p.chart1->store().appendPoint(3, i, i % 7);
    // The maximum is pinned to 0 so that the values checked after leaving show-all come from
    // repaging, not from leftover state.
    p.scr_wave_b->setMaximum(0);
    QTest::mouseClick(p.btn_chart_showall, Qt::LeftButton);
    EXPECT_TRUE(p.WAVE_SHOWALL);
    // Once curve 3 is shown, the automatic axis spans its data from X 1 to the last sample.
    p.chart1->setCurveVisible(3, true);
    EXPECT_TRUE(p.chart1->bottomAutomatic());
    EXPECT_EQ(1, p.chart1->bottomMin());
    EXPECT_EQ(c.samples, p.chart1->bottomMax());
    QTest::mouseClick(p.btn_chart_showall, Qt::LeftButton);
    EXPECT_FALSE(p.WAVE_SHOWALL);
    EXPECT_EQ(c.wantMax, p.scr_wave_b->maximum()) << c.samples;
    EXPECT_EQ(c.wantMax, p.scr_wave_b->value()) << c.samples;
    EXPECT_EQ(c.from, p.chart1->bottomMin()) << c.samples;
    EXPECT_EQ(c.to, p.chart1->bottomMax()) << c.samples;
    // The left value axis is automatic again after leaving show-all.
    EXPECT_TRUE(p.chart1->leftAutomatic());
  }
}

// undoZoom in show-all mode leaves show-all the same way the button does. The 500 points fit one
// page, so the window returns to [0, 1500].
TEST_F(WavePageTest, UndoZoomGestureAlsoLeavesShowAll) {
  samples(500);
  page.btn_chart_showallClick();
  page.chart1->undoZoom();
  EXPECT_FALSE(page.WAVE_SHOWALL);
  EXPECT_EQ(0, page.scr_wave_b->maximum());
  EXPECT_EQ(std::make_pair(0.0, 1500.0), window());
}

// A forward drag across the middle half of the plot zooms to about half the 1500 width, and the
// page adopts that span as its width. It sets the scroll maximum to 3000 − width, using the
// largest stored X rather than the counter 3001, and puts the value at the drag's left edge. The
// backward drag then restores width 1500 with the window at the newest data.
TEST_F(WavePageTest, MouseZoomAdoptsTheWidthAndUndoRestoresPaging) {
  samples(3000);
  page.followStep();
  ASSERT_EQ(std::make_pair(1501.0, 3001.0), window());
  showPage();
  const QRect plot = page.chart1->plotRect();
  // The spy catches zoomed, and wait gives the signal up to two seconds to arrive.
  QSignalSpy zoomed(page.chart1, &WaveChart::zoomed);
  const QPoint a(plot.left() + plot.width() / 4, plot.top() + 5);
  const QPoint b(plot.left() + plot.width() * 3 / 4, plot.bottom() - 5);
  // The data X under the press point, which should become the window's left edge.
  const double lo = page.chart1->valueAt(a).x();
  QTest::mousePress(page.chart1, Qt::LeftButton, {}, a);
  QTest::mouseMove(page.chart1, b);
  QTest::mouseRelease(page.chart1, Qt::LeftButton, {}, b);
  ASSERT_TRUE(zoomed.wait(2000));
  EXPECT_TRUE(page.chart1->isZoomed());
  EXPECT_NEAR(750, page.WAVE_PAGENUM, 3);
  EXPECT_EQ(page.WAVE_PAGENUM, page.RzNumericEdit_wave_pagenum->value());
  EXPECT_EQ(3000 - page.WAVE_PAGENUM, page.scr_wave_b->maximum());
  EXPECT_NEAR(lo, page.scr_wave_b->value(), 1.0);
  EXPECT_EQ(page.scr_wave_b->value() + page.WAVE_PAGENUM, page.chart1->bottomMax());
  // The rectangle covered values too, so the left axis is no longer automatic.
  EXPECT_FALSE(page.chart1->leftAutomatic());

  QSignalSpy undone(page.chart1, &WaveChart::undoZoomed);
  // Dragging from b back to a, right to left, is the undo gesture and emits undoZoomed once.
  QTest::mousePress(page.chart1, Qt::LeftButton, {}, b);
  QTest::mouseMove(page.chart1, a);
  QTest::mouseRelease(page.chart1, Qt::LeftButton, {}, a);
  ASSERT_EQ(1, undone.count());
  EXPECT_FALSE(page.chart1->isZoomed());
  EXPECT_TRUE(page.chart1->leftAutomatic());
  EXPECT_EQ(1500, page.WAVE_PAGENUM);
  EXPECT_EQ(1500, page.RzNumericEdit_wave_pagenum->value());
  EXPECT_EQ(1500, page.scr_wave_b->maximum());
  EXPECT_EQ(1500, page.scr_wave_b->value());
}

TEST_F(WavePageTest, ZoomBeyondTheDataPinsTheScrollBar) {
  samples(400);
  // The span 100.2 … 300.9 becomes left edge 100 and width 201, with maximum 400 − 201 = 199, so
  // the window is [100, 301].
  page.chart1->zoomTo(100.2, 300.9, -1, 1, false);
  EXPECT_EQ(201, page.WAVE_PAGENUM);
  EXPECT_EQ(199, page.scr_wave_b->maximum());
  EXPECT_EQ(100, page.scr_wave_b->value());
  EXPECT_EQ(std::make_pair(100.0, 301.0), window());

  page.chart1->zoomTo(0, 1000, -1, 1, false);  // wider than all data: no paging
  EXPECT_EQ(1000, page.WAVE_PAGENUM);
  EXPECT_EQ(0, page.scr_wave_b->maximum());
  EXPECT_EQ(std::make_pair(0.0, 1000.0), window());
  page.chart1->undoZoom();  // back to the window before the first zoom
  EXPECT_EQ(1500, page.WAVE_PAGENUM);
  EXPECT_EQ(std::make_pair(0.0, 1500.0), window());
}

TEST_F(WavePageTest, ClearEmptiesCurvesResetsCounterAndUndoesZoom) {
  samples(3000);
  page.followStep();
  // This zoom also sets WAVE_PAGENUM to 500 before the clear.
  page.chart1->zoomTo(2000, 2500, 0, 1, false);
  // clearWaves empties the store, resets the counter to 0, undoes the zoom back to width 1500 and
  // zeroes the scroll maximum.
  page.clearWaves();
  EXPECT_EQ(0u, store().totalPoints());
  EXPECT_EQ(0, wf().WAVE_XCNT);
  EXPECT_FALSE(page.chart1->isZoomed());
  EXPECT_EQ(1500, page.WAVE_PAGENUM);
  EXPECT_EQ(0, page.scr_wave_b->maximum());
  EXPECT_EQ(std::make_pair(0.0, 1500.0), window());
  feed(sensorFrame(1));  // and samples start again at 0, which is plotted too
  feed(sensorFrame(1));
  EXPECT_EQ((std::vector<double>{0, 1}), xs(store(), 0));
}

TEST_F(WavePageTest, ChartNamesGetTheTeeExtension) {
  // The date and time are wrapped in WAVE(...) with slashes and colons turned into dots, joined by
  // '-'.
  EXPECT_EQ(QString("WAVE(2015.3.7-9.05.12).tee"),
            DataWavePage::defaultChartFileName("2015/3/7", "9:05:12"));
  // Without arguments the current date and time are used; the pattern only checks that no slash or
  // colon survives.
  EXPECT_TRUE(QRegularExpression(R"(^WAVE\([^/:]+-[^/:]+\)\.tee$)")
                  .match(DataWavePage::defaultChartFileName())
                  .hasMatch())
      << DataWavePage::defaultChartFileName().toStdString();
  // withTeeExtension replaces only the last suffix of the file name and adds .tee if there is
  // none. A dot in a directory name is not a suffix, and a.tar.gz keeps its .tar.
  const std::pair<const char*, const char*> names[] = {
      {"/d/run1", "/d/run1.tee"},      {"/d/run1.txt", "/d/run1.tee"},
      {"/d/run1.tee", "/d/run1.tee"},  {"/d.v2/run1", "/d.v2/run1.tee"},
      {"/d/a.tar.gz", "/d/a.tar.tee"}, {"run1", "run1.tee"},
  };
  for (auto [in, out] : names) EXPECT_EQ(QString(out), DataWavePage::withTeeExtension(in)) << in;
}

TEST_F(WavePageTest, SavedChartLoadsBackIntoAnotherPage) {
  samples(3000);
  // This point at the fractional X 3000.7 makes curve 0 hold 3001 points and sets the largest X
  // the loader pages from.
  store().appendPoint(0, 3000.7, 42);
  store().appendPoint(5, 10, -3);
  page.chart1->setCurveTitle(5, "自定义");
  page.chart1->setCurveColor(5, QColor(1, 2, 3));
  page.chart1->setCurveVisible(5, true);
  page.chart1->setCurveVisible(1, false);
  page.chart1->setCurveLineWidth(2, 3);
  // This saved range does not come back: loading repositions the window from the data, as the last
  // checks show.
  page.chart1->setBottomRange(123, 456);
  const QString dir = host.dataDir();
  ASSERT_TRUE(page.saveChart(dir + "run1"));
  EXPECT_TRUE(QFile::exists(dir + "run1.tee"));
  // A .txt name is saved under .tee instead, and no .txt file is written.
  ASSERT_TRUE(page.saveChart(dir + "run2.txt"));
  EXPECT_TRUE(QFile::exists(dir + "run2.tee"));
  EXPECT_FALSE(QFile::exists(dir + "run2.txt"));

  FakeHost h2;
  DataWavePage other(h2);
  ASSERT_TRUE(other.loadChart(dir + "run1.txt"));  // the name is forced to .tee here too
  const WaveChart& c = *other.chart1;
  EXPECT_EQ(QString("自定义"), c.curve(5).title);
  EXPECT_EQ(QColor(1, 2, 3), c.curve(5).color);
  EXPECT_TRUE(c.curve(5).visible);
  EXPECT_FALSE(c.curve(1).visible);
  EXPECT_EQ(3, c.curve(2).lineWidth);
  // Curve 1 was only hidden, so its default flight title survives the round trip.
  EXPECT_EQ(QString("ACC_Y"), c.curve(1).title);
  ASSERT_EQ(3001u, c.store().size(0));
  EXPECT_EQ(3000.7, c.store().x(0, 3000));
  EXPECT_EQ(42.0f, c.store().y(0, 3000));
  EXPECT_EQ(-3.0f, c.store().y(5, 0));
  // Largest X 3000.7 with a 1500 window: counter 3001, scroll maximum 1500, window [1500, 3000].
  EXPECT_EQ(3001, other.waveFeed().WAVE_XCNT);
  EXPECT_EQ(1500, other.scr_wave_b->maximum());
  EXPECT_EQ(1500, other.scr_wave_b->value());
  EXPECT_EQ(1500, c.bottomMin());
  EXPECT_EQ(3000, c.bottomMax());
  // The loaded window is fixed, not automatic.
  EXPECT_FALSE(c.bottomAutomatic());
}

TEST_F(WavePageTest, DamagedChartFilesAreRefusedAndTheChartStays) {
  samples(100);
  // A valid file is saved first so that corrupted copies of it can be made.
  ASSERT_TRUE(page.saveChart(host.dataDir() + "good"));
  QFile f(host.dataDir() + "good.tee");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray good = f.readAll();
  f.close();
  {  // nineteen curves, otherwise well formed
    // A ChartInfo with 19 curves and an empty store is written straight through writeChartFile,
    // bypassing the page.
    orv::ChartInfo info;
    info.curves.resize(19);
    orv::SampleStore none;
    ASSERT_TRUE(
        orv::writeChartFile((host.dataDir() + "short.tee").toStdString(), info, none, nullptr));
  }
  QByteArray flipped = good;
  // XOR-ing one byte in the middle with 0x55 changes it while keeping the file length.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  const std::pair<const char*, QByteArray> files[] = {
      {"damaged", flipped},
      {"truncated", good.left(good.size() - 100)},
      {"foreign", QByteArray("PK\x03\x04 not a chart at all")},
  };
  // Each QFile closes when it goes out of scope at the end of its iteration, so its bytes are on
  // disk before the loads below.
  for (const auto& [name, bytes] : files) {
    QFile out(host.dataDir() + name + ".tee");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }

  // This page shares host, so it reads the files written above. The point, title and counter set
  // on it must survive every failed load.
  DataWavePage other(host);
  other.chart1->store().appendPoint(4, 7, 8);
  other.chart1->setCurveTitle(4, "keep");
  other.waveFeed().WAVE_XCNT = 9;
  // The name "missing" refers to a file that is never written.
  for (const char* name : {"damaged", "truncated", "foreign", "short", "missing"}) {
    QString error;
    EXPECT_FALSE(other.loadChart(host.dataDir() + name + ".tee", &error)) << name;
    EXPECT_FALSE(error.isEmpty()) << name;
    // Each failure is shown in a message box parented to the page, whose text equals the returned
    // error. Deleting the box keeps findChild from returning a stale one for the next name.
    QMessageBox* box = other.findChild<QMessageBox*>();
    ASSERT_NE(nullptr, box) << name;
    EXPECT_EQ(error, box->text());
    delete box;
    EXPECT_EQ(1u, other.chart1->store().totalPoints()) << name;
    EXPECT_EQ(QString("keep"), other.chart1->curve(4).title) << name;
    EXPECT_EQ(9, other.waveFeed().WAVE_XCNT) << name;
  }
}

// With no settings file the page uses width 1500 and shows only curves 0–2. Every curve has zoom
// 1, line width 1 and no draw-all-points, and the legend is visible.
TEST_F(WavePageTest, SettingsDefaultsWithoutAFile) {
  EXPECT_EQ(1500, page.WAVE_PAGENUM);
  EXPECT_EQ(1500, page.RzNumericEdit_wave_pagenum->value());
  EXPECT_EQ(std::make_pair(0.0, 1500.0), window());
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(k < 3, page.chart1->curve(k).visible) << k;
    EXPECT_EQ(1.0f, wf().WAVE_ZOOM[k]);
    EXPECT_FALSE(page.chart1->curve(k).drawAllPoints);
    EXPECT_EQ(1, page.chart1->curve(k).lineWidth);
  }
  EXPECT_EQ(QColor(0x00, 0x92, 0x98), page.chart1->curve(0).color);
  EXPECT_EQ(QColor(0xF1, 0xAF, 0x00), page.chart1->curve(2).color);
  EXPECT_EQ(QColor(0x26, 0x26, 0x26), page.chart1->background());
  EXPECT_TRUE(page.chart1->legendVisible());
}

TEST_F(WavePageTest, SettingsSurviveARestartAndCurvesOneToThreeComeBack) {
  samples(3000);
  // Curve 1 is hidden here, yet it comes back visible after the restart: curves 0–2 are shown on
  // every start whatever was saved.
  page.chart1->setCurveVisible(1, false);
  page.chart1->setCurveVisible(7, true);
  page.chart1->setCurveColor(7, QColor(0x12, 0x34, 0x56));
  page.chart1->setBackground(QColor(0, 0, 0x80));
  for (int k = 0; k < 20; ++k) {
    page.chart1->setCurveLineWidth(k, 2);
    page.chart1->setCurveDrawAllPoints(k, true);
  }
  wf().WAVE_ZOOM[7] = 0.25f;
  setPagenum(800);
  page.chart1->zoomTo(10, 20, 0, 1, false);  // closing undoes this before saving
  EXPECT_EQ(10, page.WAVE_PAGENUM);
  bool canClose = true;
  // FormCloseQuery leaves canClose true and writes WAVESET.INI to the host's data directory.
  page.FormCloseQuery(nullptr, canClose);
  EXPECT_TRUE(canClose);
  ASSERT_TRUE(QFile::exists(host.dataDir() + "WAVESET.INI"));

  // Same host, so the new page reads the file just written; the width comes back as 800, not the
  // zoom's 10.
  DataWavePage again(host);
  EXPECT_TRUE(again.chart1->curve(1).visible);
  EXPECT_TRUE(again.chart1->curve(7).visible);
  EXPECT_FALSE(again.chart1->curve(8).visible);
  EXPECT_EQ(QColor(0x12, 0x34, 0x56), again.chart1->curve(7).color);
  EXPECT_EQ(QColor(0, 0, 0x80), again.chart1->background());
  EXPECT_EQ(0.25f, again.waveFeed().WAVE_ZOOM[7]);
  EXPECT_EQ(800, again.WAVE_PAGENUM);
  EXPECT_EQ(800, again.RzNumericEdit_wave_pagenum->value());
  EXPECT_EQ(2, again.chart1->curve(19).lineWidth);
  EXPECT_TRUE(again.chart1->curve(19).drawAllPoints);
}

TEST_F(WavePageTest, ChartGesturesThroughThePage) {
  samples(1000);
  page.followStep();
  showPage();
  WaveChart* chart = page.chart1;

  // Clicking a curve's legend entry toggles its visibility.
  const QRect item = chart->legendItemRect(1);
  ASSERT_TRUE(item.isValid());
  QTest::mouseClick(chart, Qt::LeftButton, {}, item.center());
  EXPECT_FALSE(chart->curve(1).visible);
  QTest::mouseClick(chart, Qt::LeftButton, {}, item.center());
  EXPECT_TRUE(chart->curve(1).visible);

  // Double-clicking inside the plot toggles the legend.
  QTest::mouseDClick(chart, Qt::LeftButton, {}, chart->plotRect().center());
  EXPECT_FALSE(chart->legendVisible());
  QTest::mouseDClick(chart, Qt::LeftButton, {}, chart->plotRect().center());
  EXPECT_TRUE(chart->legendVisible());

  chart->repaint();
  // The pixel of curve 0's last sample (index 999, at X 1000); curveAt confirms the hit before
  // clicking.
  const QPoint onCurve = chart->pixelAt(1000, store().y(0, 999));
  ASSERT_EQ(0, chart->curveAt(onCurve));
  QTest::mouseClick(chart, Qt::LeftButton, {}, onCurve);
  EXPECT_FALSE(chart->curve(0).marks);  // a plain click does nothing
  // A Ctrl-click on a curve toggles its marks.
  QTest::mouseClick(chart, Qt::LeftButton, Qt::ControlModifier, onCurve);
  EXPECT_TRUE(chart->curve(0).marks);
  QTest::mouseClick(chart, Qt::LeftButton, Qt::ControlModifier, onCurve);
  EXPECT_FALSE(chart->curve(0).marks);

  // The read-out on a window of 200 … 700 by −1 … 1: the plot's corners are its ends.
  chart->zoomTo(200, 700, -1, 1, false);
  chart->repaint();
  const QRect plot = chart->plotRect();
  const struct {
    QPoint at;
    const char *x, *y;
  } readOuts[] = {{plot.bottomLeft(), "200.00", "-1.00"}, {plot.topLeft(), "200.00", "1.00"}};
  for (const auto& r : readOuts) {
    QTest::mouseMove(chart, r.at);
    EXPECT_EQ(QString(r.x), page.val_x->text());
    EXPECT_EQ(QString(r.y), page.val_y->text());
  }
  QTest::mouseMove(chart, plot.center());
  // The centre of [200, 700] is 450. The tolerance allows one pixel's worth of X, 500 / plot
  // width, plus rounding in the two-decimal text.
  EXPECT_NEAR(450, page.val_x->text().toDouble(), 500.0 / plot.width() + 0.01);
  EXPECT_NEAR(0, page.val_y->text().toDouble(), 2.0 / (plot.height() - 1) + 0.01);
  // Leaving the chart resets both read-outs to 0.00.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(chart, &leave);
  EXPECT_EQ(QString("0.00"), page.val_x->text());
  EXPECT_EQ(QString("0.00"), page.val_y->text());

  // The value button toggles the legend between last values and automatic.
  page.btn_showvalClick();
  EXPECT_EQ(WaveChart::LegendStyle::LastValues, chart->legendStyle());
  page.btn_showvalClick();
  EXPECT_EQ(WaveChart::LegendStyle::Automatic, chart->legendStyle());
}

// Full-screen moves chart1 into a separate full-screen top-level window. Escape, or that window's
// btn_fullscreen_close, returns it to the page; QTRY polls for up to two seconds until it is back.
TEST_F(WavePageTest, FullScreenViewReturnsOnEscape) {
  showPage();
  QTest::mouseClick(page.btn_chart_fullscreen, Qt::LeftButton);
  ASSERT_TRUE(page.chart1->isFullScreenView());
  QWidget* full = page.chart1->window();
  EXPECT_NE(&page, full);
  EXPECT_TRUE(full->isFullScreen());
  QTest::keyClick(full, Qt::Key_Escape);
  QTRY_VERIFY_WITH_TIMEOUT(!page.chart1->isFullScreenView(), 2000);
  EXPECT_EQ(&page, page.chart1->window());
  EXPECT_TRUE(page.chart1->isVisible());

  page.btn_chart_fullscreenClick();  // and the close button does the same
  auto* close = page.chart1->window()->findChild<QWidget*>("btn_fullscreen_close");
  ASSERT_NE(nullptr, close);
  QTest::mouseClick(close, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!page.chart1->isFullScreenView(), 2000);
  EXPECT_EQ(&page, page.chart1->window());
}

// Paused, the chart stands still (same points, same window) while frames keep being recorded;
// continuing puts every sample recorded meanwhile on its curve and follows the newest again.
// The source button keeps its own three states meanwhile.
TEST_F(WavePageTest, PauseFreezesTheChartKeepsRecordingAndContinueCatchesUp) {
  // The 1600 frames leave the counter at 1600 and the window at [100, 1600].
  for (int i = 0; i < 1600; ++i) feed(sensorFrame(i));
  page.followStep();
  ASSERT_EQ(std::make_pair(100.0, 1600.0), window());
  QTest::mouseClick(page.btn_wave_pause, Qt::LeftButton);
  EXPECT_TRUE(page.paused());
  EXPECT_EQ(QString("继续"), page.btn_wave_pause->text());
  EXPECT_EQ(QString("飞控波形"), page.btn_wave_type->text());
  // Curve 0's revision is recorded to show later that nothing was written to it while paused.
  const uint64_t revision = store().revision(0);
  for (int i = 0; i < 500; ++i) feed(sensorFrame(i));
  for (int i = 0; i < 10; ++i) feed(statusFrame(100, 7));
  page.followStep();
  EXPECT_EQ(std::make_pair(100.0, 1600.0), window());
  EXPECT_EQ(1600u, store().size(0));
  EXPECT_EQ(revision, store().revision(0));  // nothing new to draw
  EXPECT_EQ(2110, wf().WAVE_XCNT);           // but the counter keeps counting
  // Points held back: 500 sensor frames × 9 curves + 10 status frames × 5 curves = 4550.
  EXPECT_EQ(500u * 9 + 10 * 5, page.heldPoints());
  page.scr_wave_b->setValue(40);  // the user looks back; nothing pulls the window away
  page.followStep();
  EXPECT_EQ(std::make_pair(40.0, 1540.0), window());

  QTest::mouseClick(page.btn_wave_type, Qt::LeftButton);  // source buttons go on as before
  EXPECT_EQ(QString("用户波形"), page.btn_wave_type->text());
  EXPECT_TRUE(page.paused());
  // Two more clicks go from user to off to flight, while the pause stays in force.
  QTest::mouseClick(page.btn_wave_type, Qt::LeftButton);
  QTest::mouseClick(page.btn_wave_type, Qt::LeftButton);
  EXPECT_EQ(QString("飞控波形"), page.btn_wave_type->text());

  QTest::mouseClick(page.btn_wave_pause, Qt::LeftButton);
  EXPECT_FALSE(page.paused());
  EXPECT_EQ(QString("暂停"), page.btn_wave_pause->text());
  EXPECT_EQ(0u, page.heldPoints());
  // Continuing appends the 500 held sensor samples at X 1600 … 2099, right after the existing
  // ones. The status samples were counted at 2100 … 2109 and go to curves 9 onward.
  ASSERT_EQ(2100u, store().size(0));
  for (size_t i = 0; i < store().size(0); ++i) ASSERT_EQ(double(i), store().x(0, i)) << i;
  EXPECT_EQ(10u, store().size(9));
  // The window follows the counter again: 2110 − 1500 = 610.
  EXPECT_EQ(std::make_pair(610.0, 2110.0), window());
  feed(sensorFrame(0));  // and samples go straight onto the chart again
  EXPECT_EQ(2101u, store().size(0));
}

// Clearing or loading a chart while paused drops the samples held back: they belong to a
// counter that no longer runs.
TEST_F(WavePageTest, ClearOrLoadWhilePausedDropsWhatWasHeld) {
  samples(50);
  ASSERT_TRUE(page.saveChart(host.dataDir() + "fifty"));
  // The first pass clears and the second loads the 50-point chart saved above. Each pass pauses,
  // holds five frames' samples and resumes.
  for (int clear : {1, 0}) {
    page.btn_wave_pauseClick();
    ASSERT_TRUE(page.paused());
    for (int i = 0; i < 5; ++i) feed(sensorFrame(i));
    ASSERT_GT(page.heldPoints(), 0u);
    if (clear)
      page.clearWaves();
    else
      ASSERT_TRUE(page.loadChart(host.dataDir() + "fifty"));
    EXPECT_EQ(0u, page.heldPoints()) << clear;
    page.btn_wave_pauseClick();
    // After clearing nothing is left; after loading only the file's 50 points remain, none of the
    // held ones.
    EXPECT_EQ(clear ? 0u : 50u, store().totalPoints()) << clear;
  }
}

// The curves keep the chart's own titles through a pause, and a chart saved while paused holds
// them (not the default "SeriesN" names), whether they are the flight titles or a loaded
// chart's.
TEST_F(WavePageTest, CurveTitlesStayTheChartsOwnThroughPauseAndInSavedCharts) {
  // In the "loaded" case the titles are set on the fixture's page, saved from it into h's
  // directory and loaded into p. So p carries titles from a file rather than the flight defaults.
  for (const char* source : {"flight", "loaded"}) {
    FakeHost h;
    DataWavePage p(h);
    QStringList titles;
    for (int k = 0; k < WaveChart::kCurves; ++k) titles << p.chart1->curve(k).title;
    if (QString(source) == "loaded") {
      for (int k = 0; k < WaveChart::kCurves; ++k) {
        titles[k] = QStringLiteral("通道%1").arg(k);
        page.chart1->setCurveTitle(k, titles[k]);
      }
      ASSERT_TRUE(page.saveChart(h.dataDir() + "named"));
      ASSERT_TRUE(p.loadChart(h.dataDir() + "named"));
    }
    ASSERT_EQ(QString(source) == "loaded" ? "通道9" : "ROL", p.chart1->curve(9).title);
    // While paused, a point is added and the chart saved; the file must hold the chart's titles,
    // not "SeriesN".
    p.btn_wave_pauseClick();
    p.chart1->store().appendPoint(9, 1, 2);
    ASSERT_TRUE(p.saveChart(h.dataDir() + "paused"));
    p.btn_wave_pauseClick();
    FakeHost h2;
    DataWavePage again(h2);
    again.btn_wave_typeClick();  // user mode: "Series1" … until the file says otherwise
    ASSERT_TRUE(again.loadChart(h.dataDir() + "paused"));
    for (int k = 0; k < WaveChart::kCurves; ++k) {
      EXPECT_EQ(titles[k], p.chart1->curve(k).title) << source << " " << k;
      EXPECT_EQ(titles[k], again.chart1->curve(k).title) << source << " " << k;
    }
  }
}

// While the window follows the newest samples the values scale to what it shows, also after
// a zoom of the time span alone (a rectangle dragged on past the plot's bottom edge); a
// rectangle within the plot zooms the values too, and those stay where the user put them.
TEST_F(WavePageTest, ValuesFollowTheWindowUnlessTheUserZoomedThem) {
  struct Case {
    const char* name;
    bool pastBottom;
    bool valuesFollow;
  } cases[] = {{"time span only", true, true}, {"time and values", false, false}};
  showPage();
  for (const Case& c : cases) {
    // clearWaves at the start of each case resets zoom, counter and curves, so the second case
    // starts from the same 3000 points.
    page.clearWaves();
    for (int i = 1; i <= 3000; ++i) store().appendPoint(0, i, std::sin(i * 0.05));
    wf().WAVE_XCNT = 3001;
    page.followStep();
    page.chart1->repaint();
    const QRect plot = page.chart1->plotRect();
    const QPoint a(plot.left() + plot.width() / 4, plot.top() + 30);
    const QPoint b(plot.left() + plot.width() * 3 / 4,
                   c.pastBottom ? plot.bottom() + 12 : plot.bottom() - 30);
    QSignalSpy zoomed(page.chart1, &WaveChart::zoomed);
    QTest::mousePress(page.chart1, Qt::LeftButton, {}, a);
    QTest::mouseMove(page.chart1, b);
    QTest::mouseRelease(page.chart1, Qt::LeftButton, {}, b);
    // The signal may already have fired during the release; otherwise the spy waits for it.
    ASSERT_TRUE(zoomed.count() > 0 || zoomed.wait(2000)) << c.name;
    EXPECT_EQ(c.valuesFollow, page.chart1->leftAutomatic()) << c.name;
    // The upper value bound right after the zoom, compared again once the signal grows.
    const double top = page.chart1->leftMax();
    // The signal grows tenfold and the window follows it.
    for (int i = 3001; i <= 3600; ++i) store().appendPoint(0, i, 10 * std::sin(i * 0.05));
    wf().WAVE_XCNT = 3601;
    page.followStep();
    page.chart1->repaint();
    EXPECT_EQ(3601, page.chart1->bottomMax()) << c.name;
    if (c.valuesFollow) {
      // The automatic values now cover the tenfold amplitude of about ±10.
      EXPECT_GE(page.chart1->leftMax(), 9.9) << c.name;
      EXPECT_LE(page.chart1->leftMin(), -9.9) << c.name;
    } else {
      // Values the user zoomed stay exactly where the drag left them, below 1.
      EXPECT_EQ(top, page.chart1->leftMax()) << c.name;
      EXPECT_LT(top, 1.0) << c.name;
    }
    // In both cases, undo hands the value axis back to the data.
    page.chart1->undoZoom();
    EXPECT_TRUE(page.chart1->leftAutomatic()) << c.name;
  }
}

// A chart saved with its values zoomed loads with them, and the un-zoom gesture gives them
// back to the data.
TEST_F(WavePageTest, ValuesZoomedInASavedChartCanBeUnzoomed) {
  samples(400);
  // The values are zoomed to −0.5 … 0.5 before saving.
  page.chart1->zoomTo(100, 300, -0.5, 0.5, false);
  ASSERT_TRUE(page.saveChart(host.dataDir() + "zoomed"));
  FakeHost h;
  DataWavePage other(h);
  ASSERT_TRUE(other.loadChart(host.dataDir() + "zoomed"));
  // The loaded chart keeps that fixed value range until undoZoom makes it automatic again.
  EXPECT_FALSE(other.chart1->leftAutomatic());
  EXPECT_EQ(0.5, other.chart1->leftMax());
  other.chart1->undoZoom();
  EXPECT_TRUE(other.chart1->leftAutomatic());
}

}  // namespace
