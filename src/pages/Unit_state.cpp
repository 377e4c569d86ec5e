/*
 * Defines the global page pointer, which starts null, and names the widget Form_state.
 */
#include "Unit_state.h"

#include <QBoxLayout>

TForm_state* Form_state = nullptr;

TForm_state::TForm_state(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_state");
}
