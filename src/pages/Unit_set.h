#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "飞控设置" page.
class TForm_set : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_set(PageHost& host, QWidget* parent = nullptr);
  void FormCloseQuery(QObject* sender, bool& canClose);

 private:
  PageHost& m_host;
};

extern TForm_set* Form_set;
