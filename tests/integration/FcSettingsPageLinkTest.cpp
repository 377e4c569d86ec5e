// The settings page's fire-and-forget buttons, trim and read-back over a real serial line.
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "AckLinkFixture.h"
#include "FcSettingsPage.h"
#include "NumericEdit.h"
#include "PidRowIndicator.h"
#include "PidSetFile.h"
#include "PidSpinBox.h"
#include "UiMessages.h"

namespace {

class SetPageLinkTest : public AckLinkFixture {
 protected:
  void SetUp() override {
    AckLinkFixture::SetUp();
    page = std::make_unique<FcSettingsPage>(host);
    hooks.onPidFrame = [this](int n, const int16_t(&v)[9]) { page->setPidFrameValues(n, v); };
  }
  void TearDown() override {
    page.reset();
    AckLinkFixture::TearDown();
  }
  /// Everything the program has put on the line so far (after the event loop has run).
  QByteArray drainWire() {
    QCoreApplication::processEvents();
    return pty.read(0, 1000);
  }

  std::unique_ptr<FcSettingsPage> page;
};

TEST_F(SetPageLinkTest, EachButtonSendsItsFrameOnceWithoutWaiting) {
  const struct {
    QToolButton* FcSettingsPage::*button;
    QByteArray frame;
  } cases[] = {
      {&FcSettingsPage::btn_cal_acc, QByteArray::fromHex("AAAF0101015C")},
      {&FcSettingsPage::btn_cal_gyr, QByteArray::fromHex("AAAF0101025D")},
      {&FcSettingsPage::btn_cal_mag, QByteArray::fromHex("AAAF0101045F")},
      {&FcSettingsPage::btn_cal_bar, QByteArray::fromHex("AAAF01010560")},
      {&FcSettingsPage::btn_read_set, QByteArray::fromHex("AAAF0201015D")},
  };
  for (const auto& c : cases) {
    QToolButton* b = (*page).*c.button;
    b->click();
    EXPECT_EQ(pty.read(6, 2000).toHex(' '), c.frame.toHex(' ')) << b->objectName().toStdString();
  }
  EXPECT_EQ(services->TX_BYTES.load(), 30);
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(SetPageLinkTest, ButtonsSendNothingWhileTheLinkIsClosed) {
  services->Link_OK = false;
  for (QToolButton* b : {page->btn_cal_acc, page->btn_cal_gyr, page->btn_cal_mag, page->btn_cal_bar,
                         page->btn_read_set, page->btn_write_set})
    b->click();
  EXPECT_TRUE(drainWire().isEmpty());
  EXPECT_EQ(services->TX_BYTES.load(), 0);
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(SetPageLinkTest, TrimStepsByATenthInSinglePrecisionAndSendsNothing) {
  for (int i = 0; i < 3; ++i) page->btn_angle_zero_rol_a->click();
  EXPECT_EQ(page->nbe_angle_zero_rol->text(), "0.30");
  page->btn_angle_zero_rol_d->click();
  EXPECT_EQ(page->nbe_angle_zero_rol->text(), "0.20");
  EXPECT_FLOAT_EQ(host.state().tele.ANGLE_ZERO_ROL, 0.2f);

  page->btn_angle_zero_pit_d->click();
  EXPECT_EQ(page->nbe_angle_zero_pit->text(), "-0.10");
  EXPECT_EQ(host.state().tele.ANGLE_ZERO_PIT, -0.1f);
  EXPECT_EQ(page->nbe_angle_zero_rol->text(), "0.20");  // the axes are independent

  // Typed text changes only the text; the next click shows the field again.
  NumericEdit* pit = page->nbe_angle_zero_pit;
  pit->selectAll();
  QTest::keyClicks(pit, "5");
  QTest::keyClick(pit, Qt::Key_Return);
  EXPECT_EQ(pit->text(), "5.00");
  EXPECT_EQ(host.state().tele.ANGLE_ZERO_PIT, -0.1f);
  page->btn_angle_zero_pit_a->click();
  EXPECT_EQ(page->nbe_angle_zero_pit->text(), "0.00");

  EXPECT_TRUE(drainWire().isEmpty());
  EXPECT_EQ(services->TX_BYTES.load(), 0);
}

TEST_F(SetPageLinkTest, DownlinkPidFrameTwoSetsRowsFourToSixOnly) {
  for (auto& row : page->spe_pid)
    for (PidSpinBox* b : row) b->setValue(9);
  // 100, 200, 300, −1, 0, 32767, −32768, 1, 2
  sendDownlink(0x11, {0x00, 0x64, 0x00, 0xC8, 0x01, 0x2C, 0xFF, 0xFF, 0x00, 0x00, 0x7F, 0xFF, 0x80,
                      0x00, 0x00, 0x01, 0x00, 0x02});
  ASSERT_TRUE(waitFor([&] { return page->spe_pid[5][2]->value() == 2; }));
  const int expected[3][3] = {{100, 200, 300}, {-1, 0, 32767}, {-32768, 1, 2}};
  for (int row = 1; row <= 18; ++row)
    for (int c = 0; c < 3; ++c) {
      const int want = (row >= 4 && row <= 6) ? expected[row - 4][c] : 9;
      EXPECT_EQ(page->spe_pid[row - 1][c]->value(), want) << "row " << row << " col " << c;
    }
}

// Right after a start every box shows 0: a blind click on "写入飞控" asks first (default: no)
// and sends nothing; after a read-back of all eighteen rows (said in the log) or an edit by
// the user it writes without asking.
TEST_F(SetPageLinkTest, AWriteOfTheStartValuesAsksFirstAndSendsNothingByDefault) {
  QStringList asked;
  int answer = 1;
  const QuestionHandler old =
      setQuestionHandler([&](const QString& q, const QStringList& a, int def) {
        asked << q;
        EXPECT_EQ(def, 1);
        EXPECT_EQ(a.value(def), QStringLiteral("取消"));
        return answer;
      });
  page->btn_write_set->click();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("读取飞控"))) << asked[0].toStdString();
  EXPECT_FALSE(page->uploader().isRunning());
  EXPECT_TRUE(drainWire().isEmpty());
  EXPECT_TRUE(log().contains(QStringLiteral("已取消写入PID：尚未读取飞控参数")));

  // The board answers a read with its six frames: the log says so, and a write goes ahead.
  for (uint8_t n = 0; n < 6; ++n) {
    std::vector<uint8_t> payload(18, 0);
    payload[1] = uint8_t(10 + n);
    receiveNow(uint8_t(0x10 + n), payload);
  }
  EXPECT_TRUE(page->readOnThisLink());
  EXPECT_EQ(log().count(QStringLiteral("PID已读取：18组参数已从飞控读回")), 1);
  EXPECT_EQ(page->spe_pid[3][0]->value(), 11);
  page->btn_write_set->click();
  EXPECT_EQ(asked.size(), 1);
  EXPECT_TRUE(page->uploader().isRunning());
  page->uploader().stopAll();

  // A new link: not read on it yet; but a value typed by the user counts as meant.
  page->linkOpened();
  EXPECT_FALSE(page->readOnThisLink());
  page->spe_pid[0][0]->setValue(250);
  EXPECT_TRUE(page->userEdited());
  page->btn_write_set->click();
  EXPECT_EQ(asked.size(), 1);
  EXPECT_TRUE(page->uploader().isRunning());
  page->uploader().stopAll();
  setQuestionHandler(old);
}

// The row's dot follows its edits: an edit after a confirmed write marks the row modified, in a
// colour of its own, and a read-back clears the mark; the legend on the page says what each
// colour means.
TEST_F(SetPageLinkTest, ARowEditedAfterItsWriteShowsAsModifiedUntilWrittenOrRead) {
  page->spe_pid[0][0]->setValue(120);
  EXPECT_TRUE(page->ind_pid[0]->modified());
  EXPECT_EQ(page->ind_pid[0]->toolTip(), QStringLiteral("已修改，尚未写入飞控"));
  EXPECT_FALSE(page->ind_pid[1]->modified());
  page->btn_write_set->click();
  ASSERT_TRUE(waitFor(
      [&] {
        for (const QByteArray& f : frames) ackFrame(f);
        frames.clear();
        return !page->uploader().isRunning();
      },
      10000));
  EXPECT_FALSE(page->ind_pid[0]->modified());
  EXPECT_EQ(page->ind_pid[0]->state(), PidFrameState::Acked);
  page->spe_pid[0][1]->setValue(7);  // edited after the write
  EXPECT_TRUE(page->ind_pid[0]->modified());
  EXPECT_NE(page->ind_pid[0]->toolTip(), QStringLiteral("已写入，飞控已确认"));
  std::vector<uint8_t> payload(18, 0);
  receiveNow(0x10, payload);
  EXPECT_FALSE(page->ind_pid[0]->modified());
  ASSERT_NE(page->lbl_pid_legend, nullptr);
  for (const char* t : {"已修改，未写入", "飞控已确认", "写入失败", "正在写入"})
    EXPECT_TRUE(page->lbl_pid_legend->text().contains(QString::fromUtf8(t))) << t;
}

// Before every write the board's set, as read back and confirmed on this link, goes into a
// dated backup in the data folder; without a whole read-back there is nothing to keep.
TEST_F(SetPageLinkTest, AWriteFirstBacksUpTheBoardsSet) {
  const QuestionHandler old =
      setQuestionHandler([](const QString&, const QStringList&, int) { return 0; });
  page->spe_pid[0][0]->setValue(5);
  page->btn_write_set->click();  // nothing read yet
  EXPECT_TRUE(page->lastBackup().isEmpty());
  page->uploader().stopAll();
  ASSERT_TRUE(waitFor([&] { return !page->uploader().isRunning(); }, 5000));

  for (uint8_t n = 0; n < 6; ++n) {
    std::vector<uint8_t> payload(18, 0);
    payload[1] = uint8_t(10 + n);  // P of the frame's first row
    payload[16] = 0xFF;            // D of its third row: -1 as read back
    payload[17] = 0xFF;
    receiveNow(uint8_t(0x10 + n), payload);
  }
  page->spe_pid[0][0]->setValue(77);  // the user's edit is not the board's value
  page->btn_write_set->click();
  const QString backup = page->lastBackup();
  ASSERT_FALSE(backup.isEmpty());
  EXPECT_TRUE(backup.startsWith(host.dataDir() + "pid-backups/pid-")) << backup.toStdString();
  PidSet saved;
  ASSERT_FALSE(PidSetFile::load(backup, &saved));
  EXPECT_EQ(saved.rows[0].pid, (std::array<int32_t, 3>{10, 0, 0}));
  EXPECT_EQ(saved.rows[17].pid, (std::array<int32_t, 3>{0, 0, -1}));
  EXPECT_TRUE(log().contains(QStringLiteral("写入前已备份飞控当前PID参数：") +
                             QDir::toNativeSeparators(backup)));
  page->uploader().stopAll();
  setQuestionHandler(old);
}

}  // namespace
