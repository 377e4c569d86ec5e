#include "MavlinkPage.h"

#include <QBoxLayout>

MavlinkPage* Form_mavlink = nullptr;

MavlinkPage::MavlinkPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_mavlink");
}
