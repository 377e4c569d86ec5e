/*
 * Defines the global page pointer and names the widget Form_wave3; its close query leaves the
 * caller's flag unchanged.
 */
#include "Unit_wave3.h"

#include <QBoxLayout>

TForm_wave3* Form_wave3 = nullptr;

TForm_wave3::TForm_wave3(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_wave3");
}

void TForm_wave3::FormCloseQuery(QObject*, bool& canClose) { canClose = canClose && true; }
