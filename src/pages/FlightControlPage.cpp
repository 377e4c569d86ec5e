#include "FlightControlPage.h"

#include <QBoxLayout>

FlightControlPage::FlightControlPage(PageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
  setObjectName("Form_control");
}

void FlightControlPage::FormClose(QObject*, int&) {}
