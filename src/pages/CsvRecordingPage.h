#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "EXCEL" page.
class CsvRecordingPage : public QWidget {
  Q_OBJECT
 public:
  explicit CsvRecordingPage(PageHost& host, QWidget* parent = nullptr);
  void FormClose(QObject* sender, int& action);

 private:
  PageHost& m_host;
};
