#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "CAM" page.
class CameraPage : public QWidget {
  Q_OBJECT
 public:
  explicit CameraPage(PageHost& host, QWidget* parent = nullptr);
  void FormClose(QObject* sender, int& action);

 private:
  PageHost& m_host;
};
