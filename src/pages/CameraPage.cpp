#include "CameraPage.h"

#include <QBoxLayout>

CameraPage::CameraPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_cam");
}

void CameraPage::FormClose(QObject*, int&) {}
