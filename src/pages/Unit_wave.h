#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"
#include "WaveFeed.h"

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
  /// The intake that the receive parser fills and drains.
  orv::WaveFeed& waveFeed() { return m_feed; }

 private:
  PageHost& m_host;
  orv::WaveFeed m_feed;
};

extern TForm_wave* Form_wave;
