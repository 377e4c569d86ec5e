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
  /// Read-back of downlink PID frame n (0 … 5): P, I, D of rows 3n+1 … 3n+3.
  void setPidFrameValues(int /*n*/, const int16_t (& /*values*/)[9]) {}

 private:
  PageHost& m_host;
};

extern TForm_set* Form_set;
