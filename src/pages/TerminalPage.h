#pragma once
#include <QByteArray>
#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>

#include "AppendOnlyView.h"
#include "PageHost.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTimer;
class NumericEdit;

/// The "基本收发" page: a plain serial terminal. Received chunks are shown as
/// hexadecimal digits or as text; five send slots send their text as
/// hexadecimal bytes or as text, and slot 1 can repeat its send on a timer.
/// Settings live in "RX1SET.INI".
class TerminalPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSlots = 5;

  explicit TerminalPage(PageHost &host, QWidget *parent = nullptr);
  void FormCloseQuery(QObject *sender, bool &canClose);
  void FormClose(QObject *sender, int &action);

  /// One chunk read from the port, before the frame parser sees it: appended to
  /// the pending text as two uppercase hex digits per byte or as the bytes
  /// themselves (text), while this page is the active tab or "始终收码显示" is
  /// ticked.
  void rawCapture(const uint8_t *data, size_t n);

  /// Sends slot k (1 … 5) with its text and mode as they are now.
  void btn_commtxClick(int k);
  void ckb_commtx1autosendClick();
  void tim_autosendTimer();
  /// Writes everything the receive view still holds to a file the user picks.
  void btn_rx1_saveClick();
  /// The same without the dialog; false (with a message) when the file could
  /// not be written.
  bool saveReceived(const QString &path);
  /// A slot's text as the memo holds it, line breaks as CR LF.
  QString slotText(int k) const;
  void setSlotText(int k, const QString &text);

  void LoadSettings();
  void SaveSettings();
  QString settingsFile() const;
  /// Gives the five send groups equal shares of the space above the receive
  /// settings.
  void layoutSendSlots();

  AppendOnlyView *edt_rx1 = nullptr;
  QWidget *RzSizePanel1 = nullptr;
  QWidget *pnl_send = nullptr;
  std::array<QGroupBox *, kSlots> gpb_tx{};
  std::array<QPlainTextEdit *, kSlots> mmo_tx{};
  std::array<QRadioButton *, kSlots> rdb_commtxhex{};
  std::array<QRadioButton *, kSlots> rdb_commtxchr{};
  std::array<QPushButton *, kSlots> btn_commtx{};
  QCheckBox *ckb_commtx1autosend = nullptr;
  NumericEdit *Edit_commtx1time = nullptr;
  QGroupBox *gpb_rxset = nullptr;
  QRadioButton *rdb_commrx1hex = nullptr;
  QRadioButton *rdb_commrx1chr = nullptr;
  QCheckBox *chk_rx1_on = nullptr;
  QPushButton *btn_rx1_save = nullptr;
  QTimer *tim_autosend = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QGroupBox *buildSlot(int k);
  QGroupBox *buildReceiveSettings();

  PageHost &m_host;
};
