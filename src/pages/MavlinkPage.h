#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "MavLink" page.
class MavlinkPage : public QWidget {
  Q_OBJECT
 public:
  explicit MavlinkPage(PageHost& host, QWidget* parent = nullptr);
  /// Decodes MAVLink messages from one chunk read from the port.
  void MAV_DATA_ANL(const QByteArray& /*data*/) {}

  /// The optical-flow record the MAVLink decoder fills (the timed waveform samples from it).
  struct {
    float flow_comp_m_x = 0;
    float flow_comp_m_y = 0;
  } MAV_DATA_optical_flow;

 private:
  PageHost& m_host;
};
