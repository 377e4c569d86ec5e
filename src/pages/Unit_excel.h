/*
 * Declares the EXCEL page, a widget that keeps its host and has a close handler, along with its
 * global pointer.
 */
#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "EXCEL" page.
class TForm_excel : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_excel(PageHost& host, QWidget* parent = nullptr);
  void FormClose(QObject* sender, int& action);

 private:
  PageHost& m_host;
};

extern TForm_excel* Form_excel;
