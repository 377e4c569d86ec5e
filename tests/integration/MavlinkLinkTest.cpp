// MAVLink messages from the simulator through the real port, pump and switch to the page.
#include <QComboBox>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include "GlyphStatus.h"
#include "MainWindowFixture.h"
#include "MavlinkPage.h"
#include "OnOffSlider.h"
#include "Part.h"
#include "PtyPair.h"
#include "SimProcess.h"
#include "TimedWavePage.h"

namespace {

class MavlinkLink : public MainWindowFixture {
 protected:
  void TearDown() override {
    MainWindowFixture::TearDown();
    sim.stop();
  }
  void connectTo(const QStringList& simOptions) {
    ASSERT_TRUE(sim.start(simOptions)) << sim.stderrText().toStdString();
    MainWindow* w = start();
    part<QComboBox>(w, "cbb_comname")->setEditText(sim.device());
    part<QComboBox>(w, "cbb_baud")->setEditText("115200");
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  }
  MavlinkPage* page() const { return window->page<MavlinkPage>(); }
  SimProcess sim;
};

TEST_F(MavlinkLink, SwitchOnDecodesTheSimulatorsMessages) {
  connectTo({"--mavlink"});
  MainWindow* w = window.get();
  ASSERT_FALSE(part<OnOffSlider>(w, "sSlider_mavlink")->isOn());
  // Off: the page sees nothing, and a silent MAVLink link is not "good".
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES > 2000; }, 5000));
  EXPECT_EQ(page()->decoder().accepted, 0u);
  ASSERT_TRUE(
      waitUntil([&] { return part<GlyphStatus>(w, "RzGlyphStatus2")->imageIndex() == 2; }, 3000));

  QTest::mouseClick(part<OnOffSlider>(w, "sSlider_mavlink"), Qt::LeftButton);
  ASSERT_TRUE(part<OnOffSlider>(w, "sSlider_mavlink")->isOn());
  ASSERT_TRUE(waitUntil([&] { return page()->decoder().accepted > 30; }, 8000));
  EXPECT_GT(page()->MAV_DATA_optical_flow.time_usec, 0u);
  EXPECT_GT(page()->MAV_DATA_optical_flow_rad.integration_time_us, 0u);
  // A clean link: no losses (the first message only set the sequence number).
  EXPECT_EQ(page()->MAV_DATA_LOST, 0);
  ASSERT_TRUE(
      waitUntil([&] { return part<GlyphStatus>(w, "RzGlyphStatus2")->imageIndex() == 3; }, 3000));
  EXPECT_EQ(page()->RzProgressBar_xhqd->value(), 100);
  // The timed waveform page samples the same record.
  double v = 0;
  ASSERT_TRUE(
      TimedWavePage::Wavesource_value("flow_m_x", w->state().tele, &w->state().mavlink, &v));
  EXPECT_EQ(v, double(page()->MAV_DATA_optical_flow.flow_comp_m_x));
}

TEST_F(MavlinkLink, LossesLowerTheBarAndTheLinkImage) {
  connectTo({"--mavlink", "--mavlink-loss", "0.8"});
  QTest::mouseClick(part<OnOffSlider>(window, "sSlider_mavlink"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil(
      [&] { return window->page<MavlinkPage>()->RzProgressBar_xhqd->value() < 80; }, 8000));
  EXPECT_EQ(part<GlyphStatus>(window, "RzGlyphStatus2")->imageIndex(), 2);
}

}  // namespace
