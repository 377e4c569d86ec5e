/*
 * Defines the global page pointer and names the widget Form_excel; the close handler does nothing.
 */
#include "Unit_excel.h"

#include <QBoxLayout>

TForm_excel* Form_excel = nullptr;

TForm_excel::TForm_excel(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_excel");
}

void TForm_excel::FormClose(QObject*, int&) {}
