/*
 * Declares the advanced receive page with two public text views, a frame view and a data view, for
 * outside code to fill, along with its global pointer.
 */
#pragma once
#include <QByteArray>
#include <QTextEdit>
#include <QWidget>

#include "PageHost.h"

/// The "高级收码" page.
class TForm_rx2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_rx2(PageHost& host, QWidget* parent = nullptr);
  QTextEdit* edt_rx2 = nullptr;
  QTextEdit* edt_datashow = nullptr;

 private:
  PageHost& m_host;
};

extern TForm_rx2* Form_rx2;
