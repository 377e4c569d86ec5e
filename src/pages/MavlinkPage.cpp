#include "MavlinkPage.h"

#include <QBoxLayout>

MavlinkPage::MavlinkPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_mavlink");
}
