/*
 * Declares the flight control page, a widget that keeps a reference to its host and has a close
 * handler, along with its global pointer.
 */
#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "飞行控制" page.
class TForm_control : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_control(PageHost& host, QWidget* parent = nullptr);
  void FormClose(QObject* sender, int& action);

 private:
  PageHost& m_host;
};

extern TForm_control* Form_control;
