#pragma once
#include <QByteArray>
#include <QWidget>

#include "PageHost.h"

/// The "固件升级" page.
class FirmwarePage : public QWidget {
  Q_OBJECT
 public:
  explicit FirmwarePage(PageHost& host, QWidget* parent = nullptr);

  /// Boot-loader texts shown in the page's labels ("硬件信息：…", "BOOT信息：…").
  void showBoardInfo(const QString& /*labelText*/) {}
  void showBootInfo(const QString& /*labelText*/) {}

 private:
  PageHost& m_host;
};
