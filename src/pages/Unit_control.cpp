/*
 * Defines the global page pointer and names the widget Form_control; the close handler does
 * nothing.
 */
#include "Unit_control.h"

#include <QBoxLayout>

TForm_control* Form_control = nullptr;

TForm_control::TForm_control(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_control");
}

void TForm_control::FormClose(QObject*, int&) {}
