/*
 * Declares the CAM page, a widget that keeps its host and has a close handler, along with its
 * global pointer.
 */
#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "CAM" page.
class TForm_cam : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_cam(PageHost& host, QWidget* parent = nullptr);
  void FormClose(QObject* sender, int& action);

 private:
  PageHost& m_host;
};

extern TForm_cam* Form_cam;
