#include "InstrumentPage.h"

#include <QBoxLayout>

InstrumentPage::InstrumentPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_state");
}
