#pragma once
#include <QByteArray>
#include <QTextEdit>
#include <QWidget>

#include "PageHost.h"

/// The "基本收发" page.
class TerminalPage : public QWidget {
  Q_OBJECT
 public:
  explicit TerminalPage(PageHost& host, QWidget* parent = nullptr);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, int& action);
  /// The receive view that the status step fills.
  QTextEdit* edt_rx1 = nullptr;

 private:
  PageHost& m_host;
};
