// RC data frames of the flight-control page on a real serial line.
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>

#include "AckLinkFixture.h"
#include "FlightControlPage.h"
#include "RadioGroup.h"
#include "TerminalPage.h"
#include "UpgradeHold.h"

namespace {

class FlightControlLinkTest : public AckLinkFixture {
 protected:
  void SetUp() override {
    AckLinkFixture::SetUp();
    page = std::make_unique<FlightControlPage>(host);
    // Stop the page's own timer so that only the test's direct tim_updataTimer calls send frames
    // and the reads see just those.
    page->tim_updata.stop();
  }
  void TearDown() override {
    // Clear the upgrade flag before the page goes, so a failing test cannot leave frames held for
    // the next one.
    setUpgradeRunning(false);
    page.reset();
    AckLinkFixture::TearDown();
  }
  std::unique_ptr<FlightControlPage> page;
};

TEST_F(FlightControlLinkTest, EachTickSendsTheTenChannelsOnlyWhileTheSwitchIsOn) {
  // No joystick: the four sticks read 1500; the auxiliary channels are put there by hand.
  for (int k = 4; k < 10; ++k) page->AdvTrackBar[k]->setValue(1500);
  page->tim_updataTimer();
  EXPECT_TRUE(pty.read(1, 300).isEmpty()) << "switch off: nothing";

  host.flyControl = true;
  page->tim_updataTimer();
  page->tim_updataTimer();
  // Header AA AF, kind 03, then 0x14 = 20 payload bytes: ten channels of 1500 = 0x05DC, high byte
  // first. The last byte is the low byte of the sum of all bytes: 0x170 + 10 × 0xE1 = 0xA3A,
  // giving 0x3A.
  QByteArray frame("\xAA\xAF\x03\x14", 4);
  for (int k = 0; k < 10; ++k) frame += QByteArray("\x05\xDC", 2);
  frame += '\x3A';
  EXPECT_EQ(pty.read(50, 3000), frame + frame);

  page->AdvTrackBar[9]->setValue(2000);  // AUX6 = 0x07D0
  page->tim_updataTimer();
  const QByteArray third = pty.read(25, 3000);
  ASSERT_EQ(third.size(), 25);
  // Channel k starts at byte 4 + 2k, so channel 9 sits at bytes 22 and 23.
  EXPECT_EQ(third.mid(22, 2), QByteArray("\x07\xD0", 2));
  // Only channel 9 changed, so the check byte moves by the new channel bytes minus the old ones.
  EXPECT_EQ(static_cast<uint8_t>(third[24]), (0x3A - 0x05 - 0xDC + 0x07 + 0xD0) & 0xFF);

  host.flyControl = false;
  page->tim_updataTimer();
  EXPECT_TRUE(pty.read(1, 300).isEmpty()) << "switched off: no final frame";
}

TEST_F(FlightControlLinkTest, FramesAreHeldWhileAnUpgradeRunsAndTheLogSaysSoOnce) {
  host.flyControl = true;
  setUpgradeRunning(true);
  for (int i = 0; i < 5; ++i) page->tim_updataTimer();
  EXPECT_TRUE(pty.read(1, 300).isEmpty());
  // Five held ticks must leave only one log line.
  EXPECT_EQ(linkHost.log.count(QStringLiteral("固件升级进行中，遥控数据暂停发送")), 1);
  setUpgradeRunning(false);
  page->tim_updataTimer();
  EXPECT_EQ(pty.read(25, 3000).size(), 25);
}

TEST_F(FlightControlLinkTest, TerminalAutoSendIsHeldWhileAnUpgradeRuns) {
  TerminalPage terminal(host);
  terminal.mmo_tx[0]->setPlainText("AA AF 01");
  terminal.rdb_commtxhex[0]->setChecked(true);
  setUpgradeRunning(true);
  for (int i = 0; i < 3; ++i) terminal.tim_autosendTimer();
  EXPECT_TRUE(pty.read(1, 300).isEmpty());
  EXPECT_EQ(linkHost.log.count(QStringLiteral("固件升级进行中，自动发送暂停发送")), 1);
  setUpgradeRunning(false);
  terminal.tim_autosendTimer();
  EXPECT_EQ(pty.read(3, 3000), QByteArray("\xAA\xAF\x01", 3));
}

}  // namespace
