#include "HelpPage.h"

#include <QBoxLayout>

HelpPage::HelpPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_help");
}
