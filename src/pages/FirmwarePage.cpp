#include "FirmwarePage.h"

#include <QBoxLayout>

FirmwarePage::FirmwarePage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_binup");
}
