#pragma once
#include <QByteArray>
#include <QWidget>

#include "AppendOnlyView.h"
#include "PageHost.h"

/// The "高级收码" page.
class UserFramesPage : public QWidget {
  Q_OBJECT
 public:
  explicit UserFramesPage(PageHost& host, QWidget* parent = nullptr);
  AppendOnlyView* edt_rx2 = nullptr;
  AppendOnlyView* edt_datashow = nullptr;

 private:
  PageHost& m_host;
};
