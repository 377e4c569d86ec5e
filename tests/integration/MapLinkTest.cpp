// The map page fed by the flight-controller simulator through a pseudo-terminal, and the same
// session replayed: the track, home, following, and the fixes' receive times.
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "MapPage.h"
#include "MapView.h"
#include "PageControl.h"
#include "Part.h"
#include "PtyPair.h"
#include "SessionControl.h"
#include "SimProcess.h"

namespace {

class MapLink : public MainWindowFixture {
 protected:
  void TearDown() override {
    MainWindowFixture::TearDown();
    sim.stop();
  }
  SimProcess sim;
};

TEST_F(MapLink, SimulatorFlightDrawsItsTrackFollowedAndAReplayGivesTheSameFixes) {
  // The 3-D fix a second after start; the figure eight at about 6 m/s from there.
  ASSERT_TRUE(sim.start({"--gps-fix", "1"})) << sim.stderrText().toStdString();
  MainWindow* w = start();
  MapPage* page = w->page<MapPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->objectName(), "Form_map");
  part<PageControl>(w, "RzPageControl_form")->setCurrentWidget(part<QWidget>(w, "TabSheet_other"));
  part<PageControl>(w, "RzPageControl_otherfun")->setCurrentWidget(page->parentWidget());
  ASSERT_TRUE(page->isVisible());
  EXPECT_TRUE(page->tmr_map.isActive());

  part<QComboBox>(w, "cbb_comname")->setEditText(sim.device());
  part<QComboBox>(w, "cbb_baud")->setEditText("115200");
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();

  // Home is the first 3-D fix; the track grows from the fixes.
  ASSERT_TRUE(waitUntil([&] { return page->track().points().size() >= 10; }, 10000));
  ASSERT_TRUE(page->track().hasHome());
  const auto first3d = std::find_if(page->track().points().begin(), page->track().points().end(),
                                    [](const orv::TrackPoint& p) { return p.fix == 3; });
  ASSERT_NE(first3d, page->track().points().end());
  // The replay below refills the track: keep the value, not the iterator.
  const double firstFixLat = first3d->lat;
  EXPECT_DOUBLE_EQ(page->track().home().lat, first3d->lat);
  EXPECT_TRUE(page->lbl_map_info->text().contains(QStringLiteral("距家：")));

  // Close in, so that the craft crosses the page within seconds: following keeps it in view.
  MapView* v = page->pnl_map_view;
  ASSERT_TRUE(page->btn_map_follow->isChecked());
  v->setView(v->center(), 21);
  const orv::map::World start = v->center();
  const size_t before = page->track().points().size();
  QElapsedTimer t;
  t.start();
  int looks = 0;
  while (t.elapsed() < 5000) {
    QTest::qWait(MapPage::kRefreshMs);
    QPointF at;
    ASSERT_TRUE(v->craftOnScreen(&at)) << t.elapsed() << " ms: " << at.x() << "," << at.y();
    ++looks;
  }
  EXPECT_GT(looks, 20);
  EXPECT_GT(page->track().points().size(), before + 15);
  EXPECT_NE(v->center().x, start.x);  // the view moved with the craft

  // Closing the link ends the session recording; its replay gives the very same fixes.
  const QString recorded = w->session()->recordingPath();
  ASSERT_FALSE(recorded.isEmpty());
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  const std::vector<orv::TrackPoint> live = page->track().points();
  const int64_t now = QDateTime::currentMSecsSinceEpoch() * 1000;
  EXPECT_GT(live.front().timeUs, now - 60'000'000);
  EXPECT_LE(live.back().timeUs, now);
  ASSERT_TRUE(w->session()->startReplay(recorded)) << messages.join('\n').toStdString();
  w->session()->replayToEnd();
  const std::vector<orv::TrackPoint>& replayed = page->track().points();
  ASSERT_EQ(replayed.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(replayed[i].timeUs, live[i].timeUs);
    EXPECT_EQ(replayed[i].lat, live[i].lat);
    EXPECT_EQ(replayed[i].lon, live[i].lon);
  }
  EXPECT_DOUBLE_EQ(page->track().home().lat, firstFixLat);
}

}  // namespace
