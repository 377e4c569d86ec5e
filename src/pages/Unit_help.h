/*
 * Declares the help page, a widget that only keeps its host, along with its global pointer.
 */
#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "帮助信息" page.
class TForm_help : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_help(PageHost& host, QWidget* parent = nullptr);

 private:
  PageHost& m_host;
};

extern TForm_help* Form_help;
