/*
 * Defines the global page pointer, which starts null, and names the page Form_binup.
 */
#include "Unit_binup.h"

#include <QBoxLayout>

TForm_binup* Form_binup = nullptr;

TForm_binup::TForm_binup(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_binup");
}
