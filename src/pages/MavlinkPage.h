#pragma once
#include <QByteArray>
#include <QWidget>

#include "MavlinkDecoder.h"
#include "PageHost.h"

class QLabel;
class QProgressBar;
class QTableWidget;
class QTimer;

/// The "MavLink" page: decodes MAVLink v1 heartbeat and optical-flow messages from the link,
/// lists the optical-flow values and turns lost sequence numbers into a signal bar and the
/// status bar's link-state image.
class MavlinkPage : public QWidget {
  Q_OBJECT
 public:
  explicit MavlinkPage(PageHost& host, QWidget* parent = nullptr);
  /// Bytes of accepted messages since creation, and bytes held that may still begin one.
  uint64_t acceptedBytes() const;
  uint64_t pendingBytes() const;

  /// Decodes MAVLink messages from one chunk (the receive path feeds the shared decoder itself).
  void MAV_DATA_ANL(const QByteArray& data);
  /// The MAVLink switch was turned on: bytes and sequence number from before are forgotten.
  void restartDecoding();
  /// The 100 ms refresh: grid, bar, link-state image, then the loss count decays.
  void tmr1Timer();
  void RzStringGrid_mavdataSelectCell(int col, int row);

  /// Name and value text of grid item n (0 … 19), as the grid shows them.
  static QString itemName(int n);
  QString itemValue(int n) const;

  orv::MavlinkDecoder& decoder() { return m_decoder; }

  // The decoder's records and counters under their own names (the timed waveform page reads
  // the optical-flow record).
  orv::T_mavlink_optical_flow& MAV_DATA_optical_flow;
  orv::T_mavlink_optical_flow_rad& MAV_DATA_optical_flow_rad;
  int64_t& MAV_DATA_LOST;
  uint8_t& mav_last_seq;

  QLabel* lbl1 = nullptr;
  QProgressBar* RzProgressBar_xhqd = nullptr;
  QTableWidget* RzStringGrid_mavdata = nullptr;
  QTimer* tmr1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  /// Fills the table from the decoder.
  void showValues();

  PageHost& m_host;
  orv::MavlinkDecoder& m_decoder;  // the shared decoded state, fed by the receive path
  uint64_t m_seenAccepted = 0;
  int m_quietTicks = 0;  // ticks since the last accepted message
  bool m_everReceived = false;
};
