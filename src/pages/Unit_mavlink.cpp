/*
 * Defines the global page pointer, which starts null, and names the widget Form_mavlink.
 */
#include "Unit_mavlink.h"

#include <QBoxLayout>

TForm_mavlink* Form_mavlink = nullptr;

TForm_mavlink::TForm_mavlink(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_mavlink");
}
