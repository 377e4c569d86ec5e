/*
 * Defines the global page pointer, which starts null, and names the widget Form_wave2.
 */
#include "Unit_wave2.h"

#include <QBoxLayout>

TForm_wave2* Form_wave2 = nullptr;

TForm_wave2::TForm_wave2(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_wave2");
}
