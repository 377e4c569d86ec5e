// The MAVLink page: grid, signal bar and link-state image driven through its timer handler.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include "FakeHost.h"
#include "MavlinkPage.h"
#include "MavlinkV1.h"

namespace {

// Copies the encoder's byte vector into a QByteArray, the form MAV_DATA_ANL takes, so encoded
// records can be joined with + and fed to the page in one call.
QByteArray bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}
// Encodes an empty heartbeat whose only varying part is the sequence number, so the tests steer
// the page's loss count and signal bar purely through the gaps between consecutive calls.
QByteArray heartbeat(uint8_t seq) {
  return bytes(orv::mavlinkEncode(orv::T_mavlink_heartbeat{}, {seq, 1, 1}));
}

class MavlinkPageTest : public ::testing::Test {
 protected:
  // The page is shown here because the grid only refreshes while visible, as the hidden-page test
  // checks; every test therefore starts from a shown page.
  MavlinkPageTest() : page(host) { page.show(); }
  // Returns an empty string for a cell with no item, so checks on cells never filled, such as
  // column 4, compare with "" instead of dereferencing null.
  QString cell(int row, int col) const {
    const QTableWidgetItem* it = page.RzStringGrid_mavdata->item(row, col);
    return it ? it->text() : QString();
  }
  FakeHost host;
  MavlinkPage page;
};

TEST_F(MavlinkPageTest, LayoutAndZerosBeforeAnyMessage) {
  EXPECT_EQ(page.objectName(), "Form_mavlink");
  EXPECT_EQ(page.lbl1->text(), QStringLiteral("信号强度"));
  EXPECT_EQ(page.RzStringGrid_mavdata->rowCount(), 10);
  EXPECT_EQ(page.RzStringGrid_mavdata->columnCount(), 100);
  EXPECT_EQ(page.RzStringGrid_mavdata->columnWidth(57), 120);
  EXPECT_EQ(page.tmr1->interval(), 100);
  EXPECT_TRUE(page.tmr1->isActive());
  // One tick fills the name columns and the zero values; the checks below depend on it having run.
  page.tmr1Timer();
  EXPECT_EQ(cell(0, 0), "flow_time_usec");
  EXPECT_EQ(cell(9, 0), "integration_time_us");
  EXPECT_EQ(cell(0, 2), "integrated_x");
  EXPECT_EQ(cell(5, 2), "time_delta_distance_us");
  EXPECT_EQ(cell(9, 2), "quality");
  // Columns 0 and 2 hold the field names of the two records and columns 1 and 3 their values, so
  // all ten value cells read "0" until a record arrives.
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(cell(r, 1), "0") << r;
    EXPECT_EQ(cell(r, 3), "0") << r;
  }
  EXPECT_EQ(cell(0, 4), "");
  // The bar starts full, yet the link image is still poor: a full bar alone is not enough, a
  // recent message is needed too.
  EXPECT_EQ(page.RzProgressBar_xhqd->value(), 100);
  // Nothing received: the link is not shown as good.
  EXPECT_EQ(host.linkStateImage, 2);
}

TEST_F(MavlinkPageTest, GridShowsTheRecordsInTheirNumberForms) {
  orv::T_mavlink_optical_flow f;
  // Extreme values of each field type: the largest 64-bit unsigned value, a float shown through
  // its double expansion (0.1f becomes 0.100000001490116), exponent form for 1e20f, and the limits
  // of 16-bit and 8-bit fields.
  f.time_usec = 18446744073709551615ULL;
  f.flow_comp_m_x = 0.1f;
  f.flow_comp_m_y = -2.5f;
  f.ground_distance = 1e20f;
  f.flow_x = -1;
  f.flow_y = 32767;
  f.sensor_id = 7;
  f.quality = 255;
  orv::T_mavlink_optical_flow_rad r;
  r.time_usec = 1;
  r.integration_time_us = 4294967295u;
  r.integrated_x = 12.34f;
  r.temperature = -32768;
  r.distance = 3.0f;
  r.sensor_id = 9;
  r.quality = 1;
  // Both records arrive in one buffer, so the decoder has to split consecutive messages; sequences
  // 1 and 2 follow each other, leaving nothing counted as lost.
  page.MAV_DATA_ANL(bytes(orv::mavlinkEncode(f, {1, 1, 1})) +
                    bytes(orv::mavlinkEncode(r, {2, 1, 1})));
  page.tmr1Timer();
  const struct {
    int row, col;
    const char* text;
  } cells[] = {
      {0, 1, "18446744073709551615"},
      {1, 1, "0.100000001490116"},
      {2, 1, "-2.5"},
      {3, 1, "1.00000002004088E20"},
      {4, 1, "-1"},
      {5, 1, "32767"},
      {6, 1, "7"},
      {7, 1, "255"},
      {8, 1, "1"},
      {9, 1, "4294967295"},
      {0, 3, "12.3400001525879"},
      {6, 3, "3"},
      {7, 3, "-32768"},
      {8, 3, "9"},
      {9, 3, "1"},
  };
  for (const auto& c : cells) EXPECT_EQ(cell(c.row, c.col), c.text) << c.row << "," << c.col;
  // The record the timed waveform page samples is the decoded one.
  EXPECT_EQ(page.MAV_DATA_optical_flow.flow_comp_m_y, -2.5f);
}

TEST_F(MavlinkPageTest, GridUsesTheUsersDecimalSeparator) {
  // The default locale is saved and restored before the assertions, so a failing check cannot
  // leave German number formatting active for later tests.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  orv::T_mavlink_optical_flow f;
  f.time_usec = 1234567;
  f.flow_comp_m_x = 0.1f;
  f.ground_distance = 1e20f;
  f.flow_x = -1234;
  page.MAV_DATA_ANL(bytes(orv::mavlinkEncode(f, {1, 1, 1})));
  page.tmr1Timer();
  QLocale::setDefault(before);
  // With the German locale the decimal separator becomes a comma, while the exponent keeps its
  // "E20" form.
  EXPECT_EQ(cell(1, 1), "0,100000001490116");
  EXPECT_EQ(cell(3, 1), "1,00000002004088E20");
  // Whole numbers stay without group separators.
  EXPECT_EQ(cell(0, 1), "1234567");
  EXPECT_EQ(cell(4, 1), "-1234");
}

TEST_F(MavlinkPageTest, BarLinkImageAndDecayPerTick) {
  // Sequence 14 after 10 leaves numbers out; after the tick the bar reads 97, MAV_DATA_LOST is 1
  // and the image is good.
  page.MAV_DATA_ANL(heartbeat(10));
  page.MAV_DATA_ANL(heartbeat(14));
  page.tmr1Timer();
  EXPECT_EQ(page.RzProgressBar_xhqd->value(), 97);
  EXPECT_EQ(host.linkStateImage, 3);
  EXPECT_EQ(page.MAV_DATA_LOST, 1);

  // 30 lost: 70 % is poor although messages arrive.
  page.MAV_DATA_ANL(heartbeat(45));
  page.tmr1Timer();
  // After thirty numbers are skipped the bar is below 80, so the image turns poor even though a
  // message has just arrived.
  EXPECT_EQ(page.RzProgressBar_xhqd->value(), 69);
  EXPECT_EQ(host.linkStateImage, 2);
  // Recovers by 2 % per tick; good again at 80 %.
  while (page.RzProgressBar_xhqd->value() < 80) page.tmr1Timer();
  EXPECT_EQ(host.linkStateImage, 3);
  // Silence: good for one second (ten ticks) after the last message, then poor.
  page.MAV_DATA_ANL(heartbeat(46));
  page.tmr1Timer();
  for (int i = 0; i < 9; ++i) page.tmr1Timer();
  EXPECT_EQ(host.linkStateImage, 3);
  // This eleventh tick since heartbeat 46 passes the one-second window at the 100 ms interval, so
  // the image turns poor even though the bar is high.
  page.tmr1Timer();
  EXPECT_EQ(host.linkStateImage, 2);
  page.MAV_DATA_ANL(heartbeat(47));
  page.tmr1Timer();
  EXPECT_EQ(host.linkStateImage, 3);
}

TEST_F(MavlinkPageTest, RestartMakesTheNextMessageOnlySetTheSequence) {
  page.MAV_DATA_ANL(heartbeat(10));
  // restartDecoding forgets the last sequence, so 200 after 10 is taken as a fresh start rather
  // than a long gap, and the bar stays at 100.
  page.restartDecoding();
  page.MAV_DATA_ANL(heartbeat(200));
  page.tmr1Timer();
  EXPECT_EQ(page.RzProgressBar_xhqd->value(), 100);
  EXPECT_EQ(page.mav_last_seq, 200);
}

TEST_F(MavlinkPageTest, SelectedCellTextBecomesTheHint) {
  page.tmr1Timer();
  // The tooltip follows the text of the selected cell, so the tick above must have filled the grid
  // first; cell 3,0 is a name and 3,1 a value.
  page.RzStringGrid_mavdata->setCurrentCell(3, 0);
  EXPECT_EQ(page.RzStringGrid_mavdata->toolTip(), "ground_distance");
  page.RzStringGrid_mavdata->setCurrentCell(3, 1);
  EXPECT_EQ(page.RzStringGrid_mavdata->toolTip(), "0");
}

}  // namespace

// Behind other pages the grid waits (nobody sees it), while the bar and the link image keep
// following the messages; shown again, the page has the newest values at once.
TEST_F(MavlinkPageTest, AHiddenPageKeepsTheLinkImageAndFillsItsGridWhenShown) {
  // Hidden before the record arrives, so the grid should stay unrefreshed while the link image
  // keeps following messages.
  page.hide();
  orv::T_mavlink_optical_flow f;
  f.quality = 201;
  page.MAV_DATA_ANL(bytes(orv::mavlinkEncode(f, {1, 1, 1})));
  page.tmr1Timer();
  EXPECT_EQ(cell(7, 1), "0") << "the hidden grid was refreshed";
  EXPECT_EQ(host.linkStateImage, 3) << "the link image stopped following the messages";
  // Showing the page fills the grid straight away, without waiting for the next tick.
  page.show();
  EXPECT_EQ(cell(7, 1), "201");
}
