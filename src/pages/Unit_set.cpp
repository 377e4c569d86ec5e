/*
 * Defines the global page pointer and names the page Form_set; its close query never vetoes
 * closing.
 */
#include "Unit_set.h"

#include <QBoxLayout>

TForm_set* Form_set = nullptr;

TForm_set::TForm_set(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_set");
}

void TForm_set::FormCloseQuery(QObject*, bool& canClose) { canClose = canClose && true; }
