/*
 * Shows the shared MAVLink decoder's optical-flow and optical-flow-rad records in a read-only
 * grid, with each name in one column and its value in the next, and turns the decoder's bar
 * percentage into a progress bar and the host's link-state image. The constructor binds its
 * reference members and m_decoder to host.state().mavlink, so this page and every other reader see
 * one decoded state. Chunks reach the decoder through MAV_DATA_ANL. A 100 ms timer drives the
 * rest: it refreshes the grid while visible, sets the bar, judges liveness from the
 * accepted-message counter, then decays the loss count.
 */
#include "MavlinkPage.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include "LocalNumbers.h"
#include "NumberFormat.h"

namespace {

// Item n sits at row n % kRows with its name in column 2 * (n / kRows) and its value in the next
// column. For example, n = 13 gives row 3, name in column 2 and value in column 3. Only columns 0
// to 3 get text; the other columns keep empty items.
constexpr int kRows = 10;
constexpr int kCols = 100;
constexpr int kItems = 20;
// The link counts as alive while a message arrived within the last ten ticks (one second).
constexpr int kAliveTicks = 10;
// The bar percentage at or above which a live link earns the good image. kImagePoor and kImageGood
// are the host's image indexes.
constexpr int kGoodBar = 80;
constexpr int kImagePoor = 2;
constexpr int kImageGood = 3;

// Indexed by item number, so the order must match the cases of itemValue. sensor_id and quality
// appear twice because each record has its own copy. itemName does no bounds check, so n must be 0
// to 19.
const char* const kNames[kItems] = {"flow_time_usec",
                                    "flow_comp_m_x",
                                    "flow_comp_m_y",
                                    "ground_distance",
                                    "flow_x",
                                    "flow_y",
                                    "sensor_id",
                                    "quality",
                                    "flow_rad_time_usec",
                                    "integration_time_us",
                                    "integrated_x",
                                    "integrated_y",
                                    "integrated_xgyro",
                                    "integrated_ygyro",
                                    "integrated_zgyro",
                                    "time_delta_distance_us",
                                    "distance",
                                    "temperature",
                                    "sensor_id",
                                    "quality"};

// With the user's decimal separator, as every other number the program shows.
QString general(float v) { return orv::localNumber(orv::formatGeneral15(double(v))); }
// Unsigned for the microsecond and time fields, so large 64-bit counts print in full. Signed for
// the rest, so negative values keep their sign.
QString integer(unsigned long long v) { return QString::number(v); }
QString integer(long long v) { return QString::number(v); }

}  // namespace

// Every cell gets an item up front, because showValues dereferences item(row, col) without a null
// check.
MavlinkPage::MavlinkPage(PageHost& host, QWidget* parent)
    : QWidget(parent),
      MAV_DATA_optical_flow(host.state().mavlink.MAV_DATA_optical_flow),
      MAV_DATA_optical_flow_rad(host.state().mavlink.MAV_DATA_optical_flow_rad),
      MAV_DATA_LOST(host.state().mavlink.MAV_DATA_LOST),
      mav_last_seq(host.state().mavlink.mav_last_seq),
      m_host(host),
      m_decoder(host.state().mavlink) {
  setObjectName("Form_mavlink");
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  lbl1 = new QLabel(QStringLiteral("信号强度"), this);
  lbl1->setObjectName("lbl1");
  RzProgressBar_xhqd = new QProgressBar(this);
  RzProgressBar_xhqd->setObjectName("RzProgressBar_xhqd");
  RzProgressBar_xhqd->setRange(0, 100);
  RzProgressBar_xhqd->setValue(100);
  RzProgressBar_xhqd->setFormat("%p%");
  top->addWidget(lbl1);
  top->addWidget(RzProgressBar_xhqd, 1);
  lay->addLayout(top);

  RzStringGrid_mavdata = new QTableWidget(kRows, kCols, this);
  RzStringGrid_mavdata->setObjectName("RzStringGrid_mavdata");
  RzStringGrid_mavdata->horizontalHeader()->hide();
  RzStringGrid_mavdata->verticalHeader()->hide();
  RzStringGrid_mavdata->horizontalHeader()->setDefaultSectionSize(120);
  RzStringGrid_mavdata->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) RzStringGrid_mavdata->setItem(r, c, new QTableWidgetItem);
  // currentCellChanged passes (row, col, previous row, previous col). The lambda keeps the first
  // two and swaps them into the handler's (col, row) order.
  connect(RzStringGrid_mavdata, &QTableWidget::currentCellChanged, this,
          [this](int row, int col) { RzStringGrid_mavdataSelectCell(col, row); });
  lay->addWidget(RzStringGrid_mavdata, 1);

  tmr1 = new QTimer(this);
  tmr1->setObjectName("tmr1");
  tmr1->setInterval(100);
  connect(tmr1, &QTimer::timeout, this, &MavlinkPage::tmr1Timer);
  tmr1->start();
}

// Passes the chunk's bytes and length straight to the shared decoder. Nothing is kept on the page.
void MavlinkPage::MAV_DATA_ANL(const QByteArray& data) {
  m_decoder.MAV_DATA_ANL(reinterpret_cast<const uint8_t*>(data.constData()),
                         static_cast<size_t>(data.size()));
}

void MavlinkPage::restartDecoding() { m_decoder.restart(); }

uint64_t MavlinkPage::acceptedBytes() const { return m_decoder.acceptedBytes; }
uint64_t MavlinkPage::pendingBytes() const { return m_decoder.pending(); }

QString MavlinkPage::itemName(int n) { return QString::fromLatin1(kNames[n]); }

// Reads the decoder's records directly, the same objects the public reference members name. Floats
// go through general(), so they show the user's decimal separator. An index outside 0 to 19 yields
// an empty string.
QString MavlinkPage::itemValue(int n) const {
  const auto& f = m_decoder.MAV_DATA_optical_flow;
  const auto& r = m_decoder.MAV_DATA_optical_flow_rad;
  switch (n) {
    case 0:
      return integer((unsigned long long)f.time_usec);
    case 1:
      return general(f.flow_comp_m_x);
    case 2:
      return general(f.flow_comp_m_y);
    case 3:
      return general(f.ground_distance);
    case 4:
      return integer((long long)f.flow_x);
    case 5:
      return integer((long long)f.flow_y);
    case 6:
      return integer((long long)f.sensor_id);
    case 7:
      return integer((long long)f.quality);
    case 8:
      return integer((unsigned long long)r.time_usec);
    case 9:
      return integer((unsigned long long)r.integration_time_us);
    case 10:
      return general(r.integrated_x);
    case 11:
      return general(r.integrated_y);
    case 12:
      return general(r.integrated_xgyro);
    case 13:
      return general(r.integrated_ygyro);
    case 14:
      return general(r.integrated_zgyro);
    case 15:
      return integer((unsigned long long)r.time_delta_distance_us);
    case 16:
      return general(r.distance);
    case 17:
      return integer((long long)r.temperature);
    case 18:
      return integer((long long)r.sensor_id);
    case 19:
      return integer((long long)r.quality);
    default:
      return QString();
  }
}

void MavlinkPage::tmr1Timer() {
  // The table is for the eyes only: a page behind others fills it when it is shown. The bar,
  // the link image and the decay below go on regardless.
  if (isVisible()) showValues();
  // Read before decay() at the end of the tick, so the bar shows the loss state as it stood when
  // this tick began.
  const int bar = m_decoder.barPercent();
  RzProgressBar_xhqd->setValue(bar);

  // "Good" needs messages, not just the absence of counted losses: a closed port or a silent
  // sensor shows the poor image.
  if (m_decoder.accepted != m_seenAccepted) {
    m_seenAccepted = m_decoder.accepted;
    m_quietTicks = 0;
    m_everReceived = true;
  } else if (m_quietTicks < kAliveTicks) {
    ++m_quietTicks;
  }
  const bool alive = m_everReceived && m_quietTicks < kAliveTicks;
  // For example, a bar of 79 with messages flowing still shows the poor image.
  m_host.setLinkStateImage(alive && bar >= kGoodBar ? kImageGood : kImagePoor);

  m_decoder.decay();
}

// Names are rewritten on every pass as well as values, but the text comparison means only values
// that changed actually touch the view.
void MavlinkPage::showValues() {
  for (int n = 0; n < kItems; ++n) {
    const int row = n % kRows;
    const int col = 2 * (n / kRows);
    // A cell told its own text again would still tell the view it changed.
    for (const auto& [cell, text] : {std::pair{RzStringGrid_mavdata->item(row, col), itemName(n)},
                                     {RzStringGrid_mavdata->item(row, col + 1), itemValue(n)}})
      if (cell->text() != text) cell->setText(text);
  }
}

// Fills the grid at once, so a page brought forward between ticks never shows values up to 100 ms
// old.
void MavlinkPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  showValues();
}

// The tooltip belongs to the whole grid and takes the selected cell's text, so a value cut off by
// the 120-pixel column can still be read. A missing item gives an empty tooltip.
void MavlinkPage::RzStringGrid_mavdataSelectCell(int col, int row) {
  const QTableWidgetItem* item = RzStringGrid_mavdata->item(row, col);
  RzStringGrid_mavdata->setToolTip(item ? item->text() : QString());
}
