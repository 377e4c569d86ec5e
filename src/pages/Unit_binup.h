#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "固件升级" page.
class TForm_binup : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_binup(PageHost& host, QWidget* parent = nullptr);

  /// Boot-loader texts shown on the page (bytes in the ANSI code page).
  void showBoardInfo(const QByteArray& /*chars*/) {}
  void showBootInfo(const QByteArray& /*chars*/) {}

 private:
  PageHost& m_host;
};

extern TForm_binup* Form_binup;
