#pragma once
#include <QByteArray>
#include <QTextEdit>
#include <QWidget>

#include "PageHost.h"

/// The "基本收发" page.
class TForm_rx1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_rx1(PageHost& host, QWidget* parent = nullptr);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, int& action);
  /// The receive view that the status step fills.
  QTextEdit* edt_rx1 = nullptr;

 private:
  PageHost& m_host;
};

extern TForm_rx1* Form_rx1;
