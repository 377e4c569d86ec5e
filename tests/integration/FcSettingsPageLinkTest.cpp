// The settings page's fire-and-forget buttons, trim and read-back over a real serial line.
#include <QTest>
#include <QToolButton>

#include "AckLinkFixture.h"
#include "FcSettingsPage.h"
#include "NumericEdit.h"
#include "PidSpinBox.h"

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

}  // namespace
