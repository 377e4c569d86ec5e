#pragma once
#include <QByteArray>
#include <QTextEdit>
#include <QWidget>

#include "PageHost.h"

/// The "高级收码" page.
class UserFramesPage : public QWidget {
  Q_OBJECT
 public:
  explicit UserFramesPage(PageHost& host, QWidget* parent = nullptr);
  QTextEdit* edt_rx2 = nullptr;
  QTextEdit* edt_datashow = nullptr;

 private:
  PageHost& m_host;
};
