#include "CsvRecordingPage.h"

#include <QBoxLayout>

CsvRecordingPage::CsvRecordingPage(PageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
  setObjectName("Form_excel");
}

void CsvRecordingPage::FormClose(QObject*, int&) {}
