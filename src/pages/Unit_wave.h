#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "数据波形" page.
class TForm_wave : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_wave(PageHost& host, QWidget* parent = nullptr);
  void FormCloseQuery(QObject* sender, bool& canClose);
  /// Follow step of the 50 ms status timer.
  void followStep() {}
  /// Empties the curves, resets the counter and undoes any zoom.
  void clearWaves() {}

 private:
  PageHost& m_host;
};

extern TForm_wave* Form_wave;
