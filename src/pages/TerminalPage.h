#pragma once
#include <QByteArray>
#include <QWidget>

#include "AppendOnlyView.h"
#include "PageHost.h"

/// The "基本收发" page.
class TerminalPage : public QWidget {
  Q_OBJECT
 public:
  explicit TerminalPage(PageHost& host, QWidget* parent = nullptr);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, int& action);
  /// The receive view that the status step fills.
  AppendOnlyView* edt_rx1 = nullptr;

 private:
  PageHost& m_host;
};
