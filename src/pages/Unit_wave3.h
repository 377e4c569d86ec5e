/*
 * Declares a timed waveform page widget with a pass-through close query, empty follow and clear
 * steps, and its global pointer.
 */
#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "定时波形" page.
class TForm_wave3 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_wave3(PageHost& host, QWidget* parent = nullptr);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void followStep() {}
  void clearWaves() {}

 private:
  PageHost& m_host;
};

extern TForm_wave3* Form_wave3;
