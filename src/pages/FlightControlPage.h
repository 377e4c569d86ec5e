#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "飞行控制" page.
class FlightControlPage : public QWidget {
  Q_OBJECT
 public:
  explicit FlightControlPage(PageHost& host, QWidget* parent = nullptr);
  void FormClose(QObject* sender, int& action);

 private:
  PageHost& m_host;
};
