#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "飞控状态" page.
class InstrumentPage : public QWidget {
  Q_OBJECT
 public:
  explicit InstrumentPage(PageHost& host, QWidget* parent = nullptr);

 private:
  PageHost& m_host;
};
