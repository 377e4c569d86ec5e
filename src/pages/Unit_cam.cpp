/*
 * Defines the global page pointer and names the widget Form_cam; closing does nothing.
 */
#include "Unit_cam.h"

#include <QBoxLayout>

TForm_cam* Form_cam = nullptr;

TForm_cam::TForm_cam(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_cam");
}

void TForm_cam::FormClose(QObject*, int&) {}
