/*
 * Declares the flight status page, a widget that only keeps its host, along with its global
 * pointer.
 */
#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "飞控状态" page.
class TForm_state : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_state(PageHost& host, QWidget* parent = nullptr);

 private:
  PageHost& m_host;
};

extern TForm_state* Form_state;
