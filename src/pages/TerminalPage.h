#pragma once
#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AppendOnlyView.h"
#include "PageHost.h"
#include "ParserHooks.h"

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
/// Beside the plain HEX view the receive view can space the bytes, start a line at each frame
/// header, stamp each chunk with its time, show sent bytes in a colour of their own and stand
/// still while bytes keep collecting. Settings live in "RX1SET.INI".
class TerminalPage : public QWidget, public orv::ParserHooks {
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
  void rawCapture(const uint8_t *data, size_t n) override;
  /// Bytes the port took for sending: shown in the view in their own colour while
  /// `chk_rx1_showtx` is ticked (and the page captures at all).
  void sentCapture(const QByteArray &bytes);
  /// The status step: moves the pending text into the view (held back while paused, within
  /// the view's bound). Never blocks.
  void flushPending();
  /// The clear command: the view, the text held back and a header byte held for the next
  /// chunk all go.
  void clearReceived();

  static const QColor kSentColour;
  static const QColor kStampColour;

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
  // Receive view options (off by default).
  QCheckBox *chk_rx1_space = nullptr;       // a space between bytes in HEX
  QCheckBox *chk_rx1_framebreak = nullptr;  // a new line before AA AA / AA AF (HEX)
  QCheckBox *chk_rx1_time = nullptr;        // a time stamp before each chunk
  QCheckBox *chk_rx1_showtx = nullptr;      // sent bytes in the view, in their own colour
  QCheckBox *chk_rx1_pause = nullptr;       // the view stands still; bytes keep collecting
  QTimer *tim_autosend = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QGroupBox *buildSlot(int k);
  QGroupBox *buildReceiveSettings();
  bool capturing() const;
  enum class Ink { Received, Sent, Stamp };
  /// Text appended to the pending text from here on is drawn in `ink`.
  void beginInk(Ink ink);
  void appendHex(QByteArray &out, const uint8_t *d, size_t n, bool mayHold);
  void putByte(QByteArray &out, uint8_t b);
  void lineBreak(QByteArray &out);
  void stamp(QByteArray &out);
  /// A frame header byte kept back at the end of a chunk goes out on its own.
  void releaseHeld();
  /// While paused: the oldest pending text goes once it passes the view's bound.
  void boundPending();
  void optionsChanged();

  PageHost &m_host;
  // Where the pending text changes colour: offsets into it; text before the first is received.
  struct InkRun {
    qsizetype start;
    Ink ink;
  };
  std::vector<InkRun> m_runs;
  bool m_plain = true;      // no option shapes the text: the capture's fast path
  bool m_freshLine = true;  // nothing written since the last line break or time stamp
  bool m_heldAA = false;    // a chunk ended in AA, which may begin a header
  QElapsedTimer m_heldSince;
};
