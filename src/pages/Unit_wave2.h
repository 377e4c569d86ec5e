/*
 * Declares the two-dimensional waveform page, a widget that only keeps its host, along with its
 * global pointer.
 */
#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "二维波形" page.
class TForm_wave2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_wave2(PageHost& host, QWidget* parent = nullptr);

 private:
  PageHost& m_host;
};

extern TForm_wave2* Form_wave2;
