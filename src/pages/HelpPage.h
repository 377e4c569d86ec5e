#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "帮助信息" page.
class HelpPage : public QWidget {
  Q_OBJECT
 public:
  explicit HelpPage(PageHost& host, QWidget* parent = nullptr);

 private:
  PageHost& m_host;
};
