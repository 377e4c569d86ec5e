// The advanced receive page on its own: controls, the settings capture and its file, the
// decoding it runs for the parser, the frame view texts under their switches, and help.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <vector>

#include "Envelope.h"
#include "FakeHost.h"
#include "IniFile.h"
#include "OnOffSlider.h"
#include "RadioGroup.h"
#include "TabRows.h"
#include "UserFramesPage.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The frame used by the worked example; under the example settings the tests expect three
// user-data values from it.
const Bytes kExample = {0xAA, 0xAA, 0xF1, 0x07, 0x12, 0xFF, 0xFE, 0x3F, 0xC0, 0x00, 0x00, 0x5A};

class UserFramesPageTest : public ::testing::Test {
 protected:
  // Each test gets a fresh page on a FakeHost, and no settings file exists at the start.
  UserFramesPageTest() : page(host) {}
  // Hands one raw frame to the page's decoder, as the parser does.
  void feed(const Bytes& f) { page.userFrame(f.data(), f.size()); }
  /// Lets the settings timer run out, as the user waits.
  void settle() {
    // Requires a pending countdown, so calling settle when nothing was captured fails instead of
    // passing at once. It then waits up to 10 s for the 100 ms single shot.
    ASSERT_TRUE(page.tmr_save->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.tmr_save->isActive(); }, 10000));
  }
  /// The worked example set through the controls: frame 1 with Uint8, Int16, Float, slots 1 … 3
  /// on its first three fields.
  void setUpExample() {
    page.ckb_framenable->setChecked(true);
    page.cbb_frame_datatype[0]->setCurrentText("Uint8");
    page.cbb_frame_datatype[1]->setCurrentText("Int16");
    page.cbb_frame_datatype[2]->setCurrentText("Float");
    // The save click captures the frame controls, and settle lets that capture reach the config.
    QTest::mouseClick(page.btn_set_save, Qt::LeftButton);
    settle();
    // Slot 1 already points at position 1 by default, so only slots 2 and 3 are switched. Each tab
    // change and each click starts its own countdown, and the loop leaves slot 3 shown.
    for (int s = 1; s < 3; ++s) {
      page.TabControl_datanum->setCurrentIndex(s);
      settle();
      page.rdg_data_addr->button(s)->click();
      settle();
    }
  }
  // RX2_TEXT and DATASHOW_TEXT are host buffers, read here as Latin-1.
  QString rx2() { return QString::fromLatin1(host.state().RX2_TEXT); }
  QString datashow() { return QString::fromLatin1(host.state().DATASHOW_TEXT); }

  FakeHost host;
  UserFramesPage page;
};

TEST_F(UserFramesPageTest, StartsWithTheDefaultsOnFrameOneAndSlotOne) {
  EXPECT_EQ(page.objectName(), "Form_rx2");
  EXPECT_FALSE(page.ckb_framenable->isChecked());
  EXPECT_TRUE(page.ckb_frameshowenable->isChecked());
  for (QComboBox* b : page.cbb_frame_datatype) {
    EXPECT_EQ(b->currentText(), "Int16");
    EXPECT_EQ(b->count(), 5);
  }
  // One combo per field, 30 in all, with object names counted from 1.
  EXPECT_EQ(page.cbb_frame_datatype[29]->objectName(), "cbb_frame_datatype_30");
  EXPECT_EQ(page.lbl_frame_fun->text(), QStringLiteral("功能码：F1"));
  EXPECT_EQ(page.TabControl_framenum->count(), 10);
  EXPECT_EQ(page.TabControl_datanum->count(), 20);
  EXPECT_EQ(page.rdg_data_from->itemIndex(), 0);
  EXPECT_EQ(page.rdg_data_from->itemText(9), QStringLiteral("帧10"));
  EXPECT_EQ(page.rdg_data_addr->count(), 30);
  EXPECT_EQ(page.rdg_data_addr->itemIndex(), 0);
  EXPECT_FALSE(page.sSlider_funframeshow->isOn());
  EXPECT_FALSE(page.sSlider_errcodeshow->isOn());
  // The save timer is a 100 ms single shot that stays idle until a control changes.
  EXPECT_EQ(page.tmr_save->interval(), 100);
  EXPECT_TRUE(page.tmr_save->isSingleShot());
  EXPECT_FALSE(page.tmr_save->isActive());
  EXPECT_FALSE(QFile::exists(host.dataDir() + "RX2SET.INI"));
}

// At the main window's page size, the 20 tabs must wrap onto at least two rows, each tab lying
// fully inside the page and wide enough for its label.
TEST_F(UserFramesPageTest, AllTwentyDataTabsStandInSightOnSeveralRows) {
  page.resize(1140, 700);  // the page area of the main window
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const QRect pageRect = page.rect();
  QMap<QString, QAbstractButton*> tabs;
  for (QAbstractButton* b : page.TabControl_datanum->findChildren<QAbstractButton*>())
    tabs[b->text()] = b;
  QSet<int> rows;
  for (int n = 1; n <= 20; ++n) {
    QAbstractButton* tab = tabs.value(QString::number(n));
    ASSERT_NE(tab, nullptr) << "tab " << n;
    EXPECT_TRUE(tab->isVisible()) << n;
    const QRect r(tab->mapTo(&page, QPoint(0, 0)), tab->size());
    EXPECT_TRUE(pageRect.contains(r)) << n;
    // The tab must be at least as wide as its label's advance, so the number is not clipped.
    EXPECT_GE(r.width(), tab->fontMetrics().horizontalAdvance(tab->text())) << n;
    rows.insert(r.y());
  }
  EXPECT_GE(rows.size(), 2);
  // The last one is a click away like the first.
  QTest::mouseClick(tabs.value("20"), Qt::LeftButton);
  EXPECT_EQ(page.TabControl_datanum->currentIndex(), 19);
  // Clicking a tab starts the save countdown.
  EXPECT_TRUE(page.tmr_save->isActive());
}

TEST_F(UserFramesPageTest, WorkedExampleThroughTheControls) {
  setUpExample();
  ASSERT_EQ(page.TabControl_datanum->currentIndex(), 2);  // the data view shows slot 3
  feed(kExample);
  EXPECT_EQ(host.state().tele.USER_DATA[0], 18);
  EXPECT_EQ(host.state().tele.USER_DATA[1], -2);
  EXPECT_EQ(host.state().tele.USER_DATA[2], 1.5f);
  // The frame view shows the frame as hex groups separated by spaces, ending in CRLF.
  EXPECT_EQ(rx2(), "AAAAF107 12 FFFE 3FC00000 5A\r\n");
  // The data view shows only the value of the slot on the current tab, slot 3.
  EXPECT_EQ(datashow(), "1.5\r\n");
  // The settings file holds what the decoder uses.
  const orv::UserFrameConfig c =
      orv::readUserFrameConfig(orv::IniFile((host.dataDir() + "RX2SET.INI").toStdString()));
  EXPECT_TRUE(c.USER_FRAME_ENABLE[0]);
  EXPECT_EQ(c.USER_FRAME_TYPE[0][2], orv::kFloat);
  EXPECT_EQ(c.USER_DATA_ADDR[2], 2);
  EXPECT_EQ(c.USER_FRAME_HEAD[0], "AAAA");
  // A new page reads it back onto its controls.
  UserFramesPage again(host);
  EXPECT_TRUE(again.ckb_framenable->isChecked());
  EXPECT_EQ(again.cbb_frame_datatype[0]->currentText(), "Uint8");
  EXPECT_EQ(again.cbb_frame_datatype[2]->currentText(), "Float");
  EXPECT_TRUE(again.userFrameEnabled(0));
}

TEST_F(UserFramesPageTest, SavingKeepsTheCameraSectionOfTheSharedFileByteForByte) {
  // The camera page keeps its thresholds in the same file; what a save leaves on disk is what a
  // program killed right after it leaves.
  const QByteArray camera =
      "[CAMSET]\r\nOBJ1-1-MIN=12\r\n; tuned at the bench\r\nOBJ2_BY=1\r\n\r\n";
  {
    QFile f(host.dataDir() + "RX2SET.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(camera);
  }
  // Saves twice, enabling and then disabling frame 1, so a save over a file the page wrote itself
  // must also keep the section once and at the start.
  for (int round = 0; round < 2; ++round) {
    page.ckb_framenable->setChecked(round == 0);
    QTest::mouseClick(page.btn_set_save, Qt::LeftButton);
    settle();
    QFile f(host.dataDir() + "RX2SET.INI");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith(camera)) << text.left(200).toStdString();
    EXPECT_EQ(text.count("[CAMSET]"), 1);
    const orv::UserFrameConfig c =
        orv::readUserFrameConfig(orv::IniFile((host.dataDir() + "RX2SET.INI").toStdString()));
    EXPECT_EQ(c.USER_FRAME_ENABLE[0], round == 0);
  }
}

TEST_F(UserFramesPageTest, ControlChangesTakeEffectOnlyOnTheSaveTick) {
  page.ckb_framenable->setChecked(true);
  // Before the save tick, frame 1 is still disabled, and a fed frame changes nothing.
  EXPECT_FALSE(page.userFrameEnabled(0));
  feed(kExample);
  EXPECT_EQ(rx2(), "");
  EXPECT_EQ(host.state().tele.USER_DATA[0], 0);
  // Switching tabs stores the controls into the frame shown before, then shows the new one.
  page.cbb_frame_datatype[4]->setCurrentText("Uint16");
  // Index -1 (no selection) is stored as -1 in the config.
  page.cbb_frame_datatype[5]->setCurrentIndex(-1);
  page.TabControl_framenum->setCurrentIndex(3);
  EXPECT_FALSE(page.userFrameEnabled(0));
  settle();
  EXPECT_TRUE(page.userFrameEnabled(0));
  EXPECT_EQ(page.config().USER_FRAME_TYPE[0][4], orv::kUint16);
  EXPECT_EQ(page.config().USER_FRAME_TYPE[0][5], -1);
  EXPECT_EQ(page.CUR_FRAME_TAB, 3);
  EXPECT_EQ(page.lbl_frame_fun->text(), QStringLiteral("功能码：F4"));
  // Frame 4's controls show its own defaults: disabled, with Int16 fields.
  EXPECT_FALSE(page.ckb_framenable->isChecked());
  EXPECT_EQ(page.cbb_frame_datatype[4]->currentText(), "Int16");
  page.TabControl_framenum->setCurrentIndex(0);
  settle();
  // Back on frame 1, the stored -1 brings back the empty selection and the Uint16 choice.
  EXPECT_EQ(page.cbb_frame_datatype[5]->currentIndex(), -1);
  EXPECT_EQ(page.cbb_frame_datatype[4]->currentText(), "Uint16");
  // Each capture restarts the countdown.
  QTest::mouseClick(page.btn_set_save, Qt::LeftButton);
  EXPECT_TRUE(page.tmr_save->isActive());
}

// The two radio groups edit the slot on the current tab, with a zero-based frame index and field
// position, and each slot keeps its own choice.
TEST_F(UserFramesPageTest, DataSlotsAndTheirRadioGroups) {
  page.TabControl_datanum->setCurrentIndex(4);
  settle();
  page.rdg_data_from->button(0)->click();  // frame 1, position 1
  settle();
  EXPECT_EQ(page.config().USER_DATA_FRAME[4], 0);
  EXPECT_EQ(page.config().USER_DATA_ADDR[4], 0);
  page.rdg_data_from->button(6)->click();
  page.rdg_data_addr->button(29)->click();
  settle();
  EXPECT_EQ(page.config().USER_DATA_FRAME[4], 6);
  EXPECT_EQ(page.config().USER_DATA_ADDR[4], 29);
  // Slot 1 shows its own default frame, 0, not slot 5's choice.
  page.TabControl_datanum->setCurrentIndex(0);
  settle();
  EXPECT_EQ(page.CUR_DATA_TAB, 0);
  EXPECT_EQ(page.rdg_data_from->itemIndex(), 0);
  page.TabControl_datanum->setCurrentIndex(4);
  settle();
  EXPECT_EQ(page.rdg_data_from->itemIndex(), 6);
  EXPECT_EQ(page.rdg_data_addr->itemIndex(), 29);
}

// Error-code and function-frame texts each appear only while their own slider is on; with both
// off, nothing is written.
TEST_F(UserFramesPageTest, FrameViewTextsFollowTheirSwitches) {
  const Bytes fn = {0xAA, 0xAA, 0x01, 0x02, 0x00, 0x64, 0xBB};
  auto events = [&] {
    page.skippedByte(0x11);
    page.skippedByte(0x22);
    page.sumError(0xAA);
    page.checkedFrame(fn.data(), fn.size());
  };
  events();
  EXPECT_EQ(rx2(), "");
  QTest::mouseClick(page.sSlider_errcodeshow, Qt::LeftButton);
  events();
  // Skipped bytes are written in hex followed by "-*-", and the sum-error byte is followed by
  // "-S-".
  EXPECT_EQ(rx2(), "11-*-22-*-AA-S-\r\n");
  // Clears the buffer so the next check sees only new text.
  host.state().RX2_TEXT.clear();
  // Function frames on, error codes off: only the checked frame's hex appears.
  QTest::mouseClick(page.sSlider_funframeshow, Qt::LeftButton);
  QTest::mouseClick(page.sSlider_errcodeshow, Qt::LeftButton);
  events();
  EXPECT_EQ(rx2(), "AAAA0102 0064BB\r\n");
}

TEST_F(UserFramesPageTest, ValuesReachTheListenerAndTheUserWaves) {
  setUpExample();
  std::vector<int> stored;
  page.setValueStored([&](int s) { stored.push_back(s); });
  orv::WaveFeed wave;
  // Only user waves are fed; the flight waves stay off.
  wave.Wave_Show_Flywave = false;
  wave.Wave_Show_Userwave = true;
  wave.WAVE_XCNT = 5;
  wave.WAVE_ZOOM[2] = 2;
  page.setWaveFeed(&wave);
  feed(kExample);
  // The listener receives each stored slot index in order.
  EXPECT_EQ(stored, (std::vector<int>{0, 1, 2}));
  // The X count advances from 5 to 6. Slot 3's pending point takes the old X, 5, and Y 1.5 × zoom
  // 2 = 3.
  EXPECT_EQ(wave.WAVE_XCNT, 6);
  EXPECT_EQ(wave.WAVE_PEND_X[2], 5);
  EXPECT_EQ(wave.WAVE_PEND_Y[2], 3.0f);
}

TEST_F(UserFramesPageTest, HelpWritesThePictureAndOpensIt) {
  QTest::mouseClick(page.btn_rx2_help, Qt::LeftButton);
  // The help button sends exactly one extraction request for the help picture to the host.
  EXPECT_EQ(host.extracted, QStringList{"RC_DATA|HELP_GJSM|HELP_GJSM.png|1|"});
  EXPECT_EQ(page.btn_rx2_help->text(), QStringLiteral("高级收码帮助"));
}

}  // namespace
