/*
 * Defines the global page pointer and names the page Form_wave; its close query never vetoes
 * closing.
 */
#include "Unit_wave.h"

#include <QBoxLayout>

TForm_wave* Form_wave = nullptr;

TForm_wave::TForm_wave(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_wave");
}

void TForm_wave::FormCloseQuery(QObject*, bool& canClose) { canClose = canClose && true; }
