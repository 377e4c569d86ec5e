/*
 * Builds the basic receive page as one margin-free text view that fills the widget; the close
 * query leaves its flag as passed in, and the close handler does nothing.
 */
#include "Unit_rx1.h"

#include <QBoxLayout>

TForm_rx1* Form_rx1 = nullptr;

TForm_rx1::TForm_rx1(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_rx1");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  edt_rx1 = new QTextEdit(this);
  edt_rx1->setObjectName("edt_rx1");
  lay->addWidget(edt_rx1);
}

void TForm_rx1::FormCloseQuery(QObject*, bool& canClose) { canClose = canClose && true; }

void TForm_rx1::FormClose(QObject*, int&) {}
