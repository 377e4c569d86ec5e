// The data waveform page paused while the simulator streams: the chart stands still, the frames
// keep being recorded, and continuing puts every sample on its curve.
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "DataWavePage.h"
#include "MainWindowFixture.h"
#include "Part.h"
#include "SimProcess.h"
#include "WaveChart.h"

namespace {

class DataWaveLink : public MainWindowFixture {
 protected:
  void TearDown() override {
    MainWindowFixture::TearDown();
    sim.stop();
  }
  SimProcess sim;
};

TEST_F(DataWaveLink, PausedChartStandsStillWhileTheLinkKeepsRecording) {
  ASSERT_TRUE(sim.start({"--rate-scale", "1"})) << sim.stderrText().toStdString();
  MainWindow* w = openLinkOn(sim.device());
  ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  DataWavePage* wave = w->page<DataWavePage>();
  const orv::SampleStore& store = wave->chart1->store();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.size(9) >= 5; }, 15000));  // ROL

  QTest::mouseClick(wave->btn_wave_pause, Qt::LeftButton);
  const size_t shown = store.totalPoints();
  const uint64_t revision = store.revision(9);
  const int32_t counter = wave->waveFeed().WAVE_XCNT;
  ASSERT_TRUE(QTest::qWaitFor([&] { return wave->waveFeed().WAVE_XCNT >= counter + 20; }, 15000));
  EXPECT_EQ(shown, store.totalPoints());
  EXPECT_EQ(revision, store.revision(9));
  EXPECT_GT(wave->heldPoints(), 0u);
  EXPECT_EQ(QString("ROL"), wave->chart1->curve(9).title);

  QTest::mouseClick(wave->btn_wave_pause, Qt::LeftButton);
  EXPECT_GE(store.totalPoints(), shown + 20);
  EXPECT_EQ(0u, wave->heldPoints());
  EXPECT_EQ(QString("ROL"), wave->chart1->curve(9).title);
  // The curves carry on without a gap: every status frame's X follows the one before.
  for (size_t i = 1; i < store.size(9); ++i) ASSERT_LT(store.x(9, i - 1), store.x(9, i)) << i;
}

}  // namespace
