#include "TerminalPage.h"

#include <QBoxLayout>

TerminalPage::TerminalPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_rx1");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  edt_rx1 = new AppendOnlyView(this);
  edt_rx1->setObjectName("edt_rx1");
  lay->addWidget(edt_rx1);
}

void TerminalPage::FormCloseQuery(QObject*, bool& canClose) { canClose = canClose && true; }

void TerminalPage::FormClose(QObject*, int&) {}
