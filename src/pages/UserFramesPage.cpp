#include "UserFramesPage.h"

#include <QBoxLayout>

UserFramesPage::UserFramesPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_rx2");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  edt_rx2 = new AppendOnlyView(this);
  edt_rx2->setObjectName("edt_rx2");
  edt_datashow = new AppendOnlyView(this);
  edt_datashow->setObjectName("edt_datashow");
  lay->addWidget(edt_rx2, 3);
  lay->addWidget(edt_datashow, 1);
}
