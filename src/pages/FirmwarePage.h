#pragma once
#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "BootHandshake.h"
#include "PageHost.h"
#include "ParserHooks.h"

class QLabel;
class QProgressBar;
class QToolButton;
class FirmwareUploader;

/// The "固件升级" page: loads a firmware image ("*.orv"), links with the boot loader by
/// handshake bursts, and writes the image in acknowledged packets through the upgrade worker.
class FirmwarePage : public QWidget, public orv::ParserHooks {
  Q_OBJECT
 public:
  explicit FirmwarePage(PageHost& host, QWidget* parent = nullptr);
  ~FirmwarePage() override;
  /// Stops a running upgrade (program exit).
  void FormClose(QObject* sender, int& action);

  /// Boot-loader texts shown in the page's labels ("硬件信息：…", "BOOT信息：…").
  /// The boot loader answered the handshake: an upgrade may start.
  void bootLinked();
  bool isBootLinked() const { return m_bootLinked; }
  void showBoardInfo(const QString& labelText);
  void showBootInfo(const QString& labelText);
  // The boot loader's answers, from the receive path.
  void bootAnswered() override { bootLinked(); }
  void bootBoardInfo(const uint8_t* chars, size_t n) override;
  void bootBootInfo(const uint8_t* chars, size_t n) override;

  void btn_loadbinClick();
  void btn_linkClick();
  void tmr1Timer();
  void btn_binupdataClick();
  /// Loads the image file at path; false (with a message, the loaded image kept) when it
  /// cannot be used.
  bool loadImage(const QString& path);
  /// Replaces the open dialog (tests return a path, or an empty one for "cancelled").
  void setFileChooser(std::function<QString()> chooser) { m_chooser = std::move(chooser); }
  FirmwareUploader& uploader() { return *m_uploader; }

  // The loaded image.
  QByteArray BIN_DATA;
  qint64 BIN_LEN = 0;
  QString BIN_NAME;

  QLabel* lbl_binfilename = nullptr;
  QLabel* lbl_binname = nullptr;
  QLabel* lbl_binver = nullptr;
  QLabel* lbl_binlen = nullptr;
  QLabel* lbl_bintime = nullptr;
  QToolButton* btn_loadbin = nullptr;
  QToolButton* btn_binupdata = nullptr;
  QLabel* lbl_boardinfo = nullptr;
  QLabel* lbl_bootinfo = nullptr;
  QToolButton* btn_link = nullptr;
  QProgressBar* sProgressBar_update = nullptr;
  QTimer tmr1;

 private:
  void refuse(const QString& text);

  PageHost& m_host;
  BootHandshake m_handshake;
  FirmwareUploader* m_uploader = nullptr;
  bool m_loaded = false;
  std::function<QString()> m_chooser;
  bool m_bootLinked = false;
};
