/*
 * Defines the global page pointer, which starts null, and names the widget Form_help.
 */
#include "Unit_help.h"

#include <QBoxLayout>

TForm_help* Form_help = nullptr;

TForm_help::TForm_help(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_help");
}
