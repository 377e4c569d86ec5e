/*
 * Builds the terminal page: a receive view beside a panel of five send slots and the receive
 * options. Each chunk read from or sent to the port becomes text appended to the host's shared
 * pending buffer RX1_TEXT. The capture methods shape that text (hex digits or raw bytes, spaces,
 * frame-header line breaks, time stamps) and record colour changes as offset runs in m_runs. On
 * the host's step signal, flushPending moves the buffer into the view run by run and empties it;
 * while paused, boundPending trims it instead. Settings are loaded at construction and saved on
 * close into an INI file under the program data prefix.
 */
#include "TerminalPage.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "AnsiCodec.h"
#include "FilePath.h"
#include "IniFile.h"
#include "LinkServices.h"
#include "NumericEdit.h"
#include "UiMessages.h"
#include "UpgradeHold.h"

namespace {
// The settings file name is appended to the program data prefix by settingsFile; the two sections
// group the send slots and the receive options.
constexpr char kSettingsFile[] = "RX1SET.INI";
constexpr char kSendSection[] = "发送设置";
constexpr char kReceiveSection[] = "接收设置";
// capturing compares this with the host's active tab caption, so the page captures on its own tab
// only while it is shown under exactly this caption.
const QString kPageCaption = QStringLiteral("基本收发");
// Keys of the view options in the receive section; written once an option was ever ticked.
constexpr char kSpaceKey[] = "HEXSPACE";
constexpr char kFrameBreakKey[] = "FRAMEBREAK";
constexpr char kTimeKey[] = "TIMESTAMP";
constexpr char kShowTxKey[] = "SHOWTX";
// A chunk that ends in AA waits this long for the next one before the AA is shown alone.
constexpr qint64 kHoldMs = 120;

// Builds an INI key from a prefix, a slot number and an optional suffix, e.g. key("TX", 3, "STR")
// gives "TX3STR" and key("TX", 3) gives "TX3".
std::string key(const char* prefix, int k, const char* suffix = "") {
  return prefix + std::to_string(k) + suffix;
}
}  // namespace

const QColor TerminalPage::kSentColour(0x1E, 0x5A, 0xD2);
const QColor TerminalPage::kStampColour(0x80, 0x80, 0x80);

// The step signal drives flushPending and the cleared signal drives clearReceived, so the view is
// updated on the host's step rather than once per chunk.
TerminalPage::TerminalPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_rx1");
  connect(&host.events(), &PageEvents::step, this, &TerminalPage::flushPending);
  connect(&host.events(), &PageEvents::cleared, this, &TerminalPage::clearReceived);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("spl_rx1");
  splitter->setHandleWidth(7);
  splitter->setChildrenCollapsible(false);
  lay->addWidget(splitter);

  RzSizePanel1 = new QWidget(splitter);
  RzSizePanel1->setObjectName("RzSizePanel1");
  auto* left = new QVBoxLayout(RzSizePanel1);
  left->setContentsMargins(0, 0, 0, 0);
  edt_rx1 = new AppendOnlyView(RzSizePanel1);
  edt_rx1->setObjectName("edt_rx1");
  edt_rx1->setAccessibleName(QStringLiteral("接收区"));
  edt_rx1->setFont(QFont(QStringLiteral("Tahoma"), 10));
  left->addWidget(edt_rx1);

  pnl_send = new QWidget(splitter);
  pnl_send->setObjectName("pnl_send");
  pnl_send->setMinimumWidth(300);
  // Each slot's widgets go into the per-slot arrays at index k-1; slot 1 also creates the
  // auto-send checkbox and interval edit that LoadSettings reads.
  for (int k = 1; k <= kSlots; ++k) gpb_tx[size_t(k - 1)] = buildSlot(k);
  gpb_rxset = buildReceiveSettings();
  // pnl_send has no layout of its own: layoutSendSlots places the groups by hand, so this minimum
  // leaves room for the fixed-height receive settings plus 60 pixels per slot.
  pnl_send->setMinimumHeight(gpb_rxset->sizeHint().height() + kSlots * 60);
  // The filter catches pnl_send's resize events, which re-run layoutSendSlots through eventFilter.
  pnl_send->installEventFilter(this);

  splitter->addWidget(RzSizePanel1);
  splitter->addWidget(pnl_send);
  // Only the receive view grows when the window widens; the send panel keeps its width.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({700, 340});

  tim_autosend = new QTimer(this);
  tim_autosend->setObjectName("tim_autosend");
  // A precise timer keeps the auto-send period at millisecond accuracy instead of the coarse
  // timer's tolerance.
  tim_autosend->setTimerType(Qt::PreciseTimer);
  connect(tim_autosend, &QTimer::timeout, this, &TerminalPage::tim_autosendTimer);

  // This runs last because it sets widgets created above. It ends with optionsChanged, so m_plain
  // matches the loaded options.
  LoadSettings();
}

// Builds send group k (1 … kSlots): a memo, a HEX/CHR radio pair defaulting to HEX, and a send
// button that calls btn_commtxClick(k). Slot 1 also gets the auto-send row.
QGroupBox* TerminalPage::buildSlot(int k) {
  const size_t i = size_t(k - 1);
  auto* box = new QGroupBox(QStringLiteral("发送%1").arg(k), pnl_send);
  box->setObjectName(QStringLiteral("gpb_tx%1").arg(k));
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(4, 2, 4, 4);
  grid->setSpacing(3);
  mmo_tx[i] = new QPlainTextEdit(box);
  mmo_tx[i]->setObjectName(QStringLiteral("mmo_tx%1").arg(k));
  mmo_tx[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmo_tx[i]->setTabChangesFocus(true);
  grid->addWidget(mmo_tx[i], 0, 0);

  auto* side = new QWidget(box);  // the radio pair is exclusive within its own parent
  auto* col = new QVBoxLayout(side);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  rdb_commtxhex[i] = new QRadioButton(QStringLiteral("HEX"), side);
  rdb_commtxhex[i]->setObjectName(QStringLiteral("rdb_commtx%1hex").arg(k));
  rdb_commtxchr[i] = new QRadioButton(QStringLiteral("CHR"), side);
  rdb_commtxchr[i]->setObjectName(QStringLiteral("rdb_commtx%1chr").arg(k));
  rdb_commtxhex[i]->setChecked(true);
  btn_commtx[i] = new QPushButton(QStringLiteral("发送"), side);
  btn_commtx[i]->setObjectName(QStringLiteral("btn_commtx%1").arg(k));
  btn_commtx[i]->setFixedWidth(56);
  col->addWidget(rdb_commtxhex[i]);
  col->addWidget(rdb_commtxchr[i]);
  col->addStretch(1);
  col->addWidget(btn_commtx[i]);
  // Slot 1's side column is placed further down, spanning both rows, once its auto-send row
  // exists.
  if (k != 1) grid->addWidget(side, 0, 1);
  connect(btn_commtx[i], &QPushButton::clicked, this, [this, k] { btn_commtxClick(k); });

  if (k == 1) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    ckb_commtx1autosend = new QCheckBox(QStringLiteral("自动发送"), box);
    ckb_commtx1autosend->setObjectName("ckb_commtx1autosend");
    auto* label = new QLabel(QStringLiteral("  间隔"), box);
    Edit_commtx1time = new NumericEdit(box);
    Edit_commtx1time->setObjectName("Edit_commtx1time");
    Edit_commtx1time->setDisplayFormat(QStringLiteral(",0"));
    // The interval stays between 1 and 99999 ms; 100 is also the default LoadSettings uses when
    // the key is missing.
    Edit_commtx1time->setRange(1, 99999);
    Edit_commtx1time->setValue(100);
    Edit_commtx1time->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Edit_commtx1time->setFixedWidth(64);
    label->setBuddy(Edit_commtx1time);
    row->addWidget(ckb_commtx1autosend);
    row->addWidget(label);
    row->addWidget(Edit_commtx1time);
    row->addWidget(new QLabel(QStringLiteral("ms"), box));
    row->addStretch(1);
    grid->addLayout(row, 1, 0);
    grid->addWidget(side, 0, 1, 2, 1);  // the send button stands beside the auto-send row
    // Connected to clicked rather than toggled, so setting the box from code neither starts nor
    // stops the timer.
    connect(ckb_commtx1autosend, &QCheckBox::clicked, this,
            &TerminalPage::ckb_commtx1autosendClick);
  }
  return box;
}

// The four view options and the CHR radio all call optionsChanged on each toggle; pausing has its
// own handler.
QGroupBox* TerminalPage::buildReceiveSettings() {
  auto* box = new QGroupBox(QStringLiteral("接收设置"), pnl_send);
  box->setObjectName("gpb_rxset");
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(6, 2, 6, 4);
  rdb_commrx1hex = new QRadioButton(QStringLiteral("HEX格式"), box);
  rdb_commrx1hex->setObjectName("rdb_commrx1hex");
  rdb_commrx1chr = new QRadioButton(QStringLiteral("CHR格式"), box);
  rdb_commrx1chr->setObjectName("rdb_commrx1chr");
  rdb_commrx1hex->setChecked(true);
  chk_rx1_on = new QCheckBox(QStringLiteral("始终收码显示"), box);
  chk_rx1_on->setObjectName("chk_rx1_on");
  btn_rx1_save = new QPushButton(QStringLiteral("保存接收"), box);
  btn_rx1_save->setObjectName("btn_rx1_save");
  btn_rx1_save->setToolTip(QStringLiteral("把接收区现有的全部内容保存到文件"));
  grid->addWidget(rdb_commrx1hex, 0, 0);
  grid->addWidget(rdb_commrx1chr, 0, 1);
  grid->addWidget(chk_rx1_on, 1, 0);
  grid->addWidget(btn_rx1_save, 1, 1);
  const auto option = [box](const char* name, const QString& caption, const QString& tip) {
    auto* c = new QCheckBox(caption, box);
    c->setObjectName(name);
    c->setToolTip(tip);
    return c;
  };
  chk_rx1_space = option("chk_rx1_space", QStringLiteral("HEX字节加空格"),
                         QStringLiteral("HEX格式时每两个数字（一个字节）之间加一个空格"));
  chk_rx1_framebreak = option("chk_rx1_framebreak", QStringLiteral("帧头前换行"),
                              QStringLiteral("HEX格式时在每个帧头 AA AA 或 AA AF 之前另起一行"));
  chk_rx1_time = option("chk_rx1_time", QStringLiteral("显示时间戳"),
                        QStringLiteral("每次收到（或发出）的数据另起一行，行首是它的时间"));
  chk_rx1_showtx = option("chk_rx1_showtx", QStringLiteral("显示发送(蓝色)"),
                          QStringLiteral("发出的数据也显示在接收区，用蓝色与收到的数据区分"));
  chk_rx1_pause = option("chk_rx1_pause", QStringLiteral("暂停显示"),
                         QStringLiteral("接收区停住不动，数据在后台照常接收；取消勾选后一并显示"));
  grid->addWidget(chk_rx1_space, 2, 0);
  grid->addWidget(chk_rx1_framebreak, 2, 1);
  grid->addWidget(chk_rx1_time, 3, 0);
  grid->addWidget(chk_rx1_showtx, 3, 1);
  grid->addWidget(chk_rx1_pause, 4, 0);
  for (QCheckBox* c : {chk_rx1_space, chk_rx1_framebreak, chk_rx1_time, chk_rx1_showtx})
    connect(c, &QCheckBox::toggled, this, &TerminalPage::optionsChanged);
  // Pausing needs no action here, because flushPending keeps text back while the box is ticked.
  // Unpausing flushes at once instead of waiting for the next step.
  connect(chk_rx1_pause, &QCheckBox::toggled, this, [this](bool paused) {
    if (paused) return;
    flushPending();
    edt_rx1->scrollToBottom();  // continuing shows the newest bytes
  });
  // Only the CHR radio is connected, because it toggles whenever the HEX radio does in the
  // exclusive pair.
  connect(rdb_commrx1chr, &QRadioButton::toggled, this, &TerminalPage::optionsChanged);
  connect(btn_rx1_save, &QPushButton::clicked, this, &TerminalPage::btn_rx1_saveClick);
  // A fixed height lets layoutSendSlots hand the slots exactly the space that remains above it.
  box->setFixedHeight(box->sizeHint().height());
  return box;
}

bool TerminalPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnl_send && event->type() == QEvent::Resize) layoutSendSlots();
  return QWidget::eventFilter(watched, event);
}

// Each slot gets the rounded fifth of the height above the receive settings. For example, a
// 640-pixel panel with a 140-pixel settings box gives 100-pixel slots at y 0, 100 … 400 and the
// settings at y 500.
void TerminalPage::layoutSendSlots() {
  const int w = pnl_send->width();
  const int rx = gpb_rxset->height();
  const int h = int(std::lround((pnl_send->height() - rx) / double(kSlots)));
  for (int k = 0; k < kSlots; ++k) gpb_tx[size_t(k)]->setGeometry(0, k * h, w, h);
  gpb_rxset->setGeometry(0, pnl_send->height() - rx, w, rx);
}

bool TerminalPage::capturing() const {
  // Outside these two cases, rawCapture and sentCapture drop their bytes rather than buffering
  // them.
  return chk_rx1_on->isChecked() || m_host.activeTabCaption() == kPageCaption;
}

void TerminalPage::optionsChanged() {
  // Plain means raw CHR bytes, or hex without spaces, frame breaks or time stamps; rawCapture then
  // skips stamp, putByte and the held-AA handling. Showing sent bytes does not affect it.
  m_plain = !chk_rx1_time->isChecked() &&
            (rdb_commrx1chr->isChecked() ||
             (!chk_rx1_space->isChecked() && !chk_rx1_framebreak->isChecked()));
  // With frame breaks off or in CHR mode no header can follow, so a held AA is written at once.
  if (!chk_rx1_framebreak->isChecked() || rdb_commrx1chr->isChecked()) releaseHeld();
}

void TerminalPage::rawCapture(const uint8_t* data, size_t n) {
  // Returning on an empty chunk also keeps data[0] and data[n - 1] below in bounds.
  if (n == 0) return;
  if (!capturing()) return;
  QByteArray& out = m_host.state().RX1_TEXT;
  // A run still open from earlier text is switched back to received ink before this chunk is
  // appended.
  if (!m_runs.empty()) beginInk(Ink::Received);
  if (m_plain) {
    if (rdb_commrx1chr->isChecked()) {
      // The bytes themselves: the view's decoder turns them into text, and it
      // keeps a character whose bytes arrive in two chunks whole.
      out.append(reinterpret_cast<const char*>(data), qsizetype(n));
      m_freshLine = data[n - 1] == '\n' || data[n - 1] == '\r';
      return;
    }
    // Fast path: the buffer grows once by two characters per byte and the digits are written in
    // place, e.g. 0x3F becomes "3F".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const qsizetype at = out.size();
    out.resize(at + 2 * qsizetype(n));
    char* p = out.data() + at;
    for (size_t i = 0; i < n; ++i) {
      *p++ = kDigits[data[i] >> 4];
      *p++ = kDigits[data[i] & 0x0F];
    }
    m_freshLine = false;
    return;
  }
  if (rdb_commrx1chr->isChecked()) {
    // Shaped CHR only adds the time stamp. A chunk ending in CR or LF leaves the line fresh, so
    // the next stamp adds no extra break.
    stamp(out);
    out.append(reinterpret_cast<const char*>(data), qsizetype(n));
    m_freshLine = data[n - 1] == '\n' || data[n - 1] == '\r';
    return;
  }
  // Shaped hex: from skips the chunk's first byte when a held AA has just completed a header with
  // it.
  size_t from = 0;
  if (m_heldAA) {
    // The AA that ended the last chunk starts a header only if this chunk goes on with one.
    const bool header = data[0] == 0xAA || data[0] == 0xAF;
    // The held AA is written before the stamp, so it stays on the line of the chunk it came with.
    if (!header) releaseHeld();
    stamp(out);
    // Example: the last chunk ended in 01 AA and this one is AF 02, giving 01 and then a new line
    // AA AF 02. With time stamps on, the stamp has already begun the line, so lineBreak adds
    // nothing.
    if (header) {
      m_heldAA = false;
      lineBreak(out);
      putByte(out, 0xAA);
      putByte(out, data[0]);
      from = 1;
    }
  } else {
    stamp(out);
  }
  appendHex(out, data + from, n - from, true);
}

void TerminalPage::sentCapture(const QByteArray& bytes) {
  if (bytes.isEmpty() || !chk_rx1_showtx->isChecked() || !capturing()) return;
  releaseHeld();  // what came in before the send is shown before it
  QByteArray& out = m_host.state().RX1_TEXT;
  stamp(out);
  // Sent text is bracketed by Sent and Received ink, so only these bytes are coloured. mayHold is
  // false, so a trailing AA is written at once.
  beginInk(Ink::Sent);
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
  if (rdb_commrx1chr->isChecked()) {
    out.append(bytes);
    m_freshLine = bytes.endsWith('\n') || bytes.endsWith('\r');
  } else {
    appendHex(out, d, size_t(bytes.size()), false);
  }
  beginInk(Ink::Received);
}

// A run is added only when the ink really changes, and a run that still holds no text is retyped
// rather than duplicated. Example: with no runs and 10 pending bytes, beginInk(Sent) adds {10,
// Sent}; after 5 more bytes, beginInk(Received) adds {15, Received}.
void TerminalPage::beginInk(Ink ink) {
  const QByteArray& out = m_host.state().RX1_TEXT;
  // Someone else emptied the pending text (the runs described text that is gone).
  if (!m_runs.empty() && m_runs.back().start > out.size()) m_runs.clear();
  const Ink now = m_runs.empty() ? Ink::Received : m_runs.back().ink;
  if (ink == now) return;
  if (!m_runs.empty() && m_runs.back().start == out.size())
    m_runs.back().ink = ink;  // the last run is still empty
  else
    m_runs.push_back({out.size(), ink});
  // A lone Received run at 0 says nothing an empty list does not, so the list is emptied and
  // flushPending can take its uncoloured path.
  if (m_runs.size() == 1 && m_runs[0].start == 0 && ink == Ink::Received) m_runs.clear();
}

// A space goes before every byte except the first on a line or after a stamp, so spaced output
// reads "01 02" with no leading space.
void TerminalPage::putByte(QByteArray& out, uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (!m_freshLine && chk_rx1_space->isChecked()) out.append(' ');
  out.append(kDigits[b >> 4]);
  out.append(kDigits[b & 0x0F]);
  m_freshLine = false;
}

void TerminalPage::lineBreak(QByteArray& out) {
  // A line that is already fresh gets no second break, so a stamp followed by a header leaves no
  // empty line.
  if (m_freshLine) return;
  out.append("\r\n");
  m_freshLine = true;
}

// Puts the chunk on its own line behind a grey time, then restores the previous ink. The fresh
// line it leaves means the first byte gets no leading space.
void TerminalPage::stamp(QByteArray& out) {
  if (!chk_rx1_time->isChecked()) return;
  if (!m_freshLine) out.append("\r\n");
  const Ink was = m_runs.empty() ? Ink::Received : m_runs.back().ink;
  beginInk(Ink::Stamp);
  out.append(QTime::currentTime().toString(QStringLiteral("[HH:mm:ss.zzz] ")).toLatin1());
  beginInk(was);
  m_freshLine = true;
}

// Bytes as hex digits, optionally spaced, with a new line before each frame header. A chunk's
// last AA may be the first half of a header whose second half comes with the next chunk: with
// mayHold it waits for that chunk (or kHoldMs) instead of going out now.
void TerminalPage::appendHex(QByteArray& out, const uint8_t* d, size_t n, bool mayHold) {
  const bool breaks = chk_rx1_framebreak->isChecked();
  out.reserve(out.size() + 3 * qsizetype(n) + 16);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = d[i];
    // Example with breaks on: AA AA AA AF gives a line AA AA and a new line AA AF, because each
    // header's second byte is consumed with it and cannot start another.
    if (breaks && b == 0xAA) {
      if (i + 1 == n) {
        // Only received chunks may hold; the AA stays out of the buffer until the next chunk,
        // releaseHeld or flushPending writes it. Without mayHold, a final AA falls through as an
        // ordinary byte.
        if (mayHold) {
          m_heldAA = true;
          m_heldSince.start();
          return;
        }
      } else if (d[i + 1] == 0xAA || d[i + 1] == 0xAF) {
        lineBreak(out);
        putByte(out, b);
        putByte(out, d[++i]);  // the header's second byte starts no header of its own
        continue;
      }
    }
    putByte(out, b);
  }
}

// Writes the held AA in received ink as an ordinary byte with no line break, and clears the flag
// so it is written only once.
void TerminalPage::releaseHeld() {
  if (!m_heldAA) return;
  m_heldAA = false;
  QByteArray& out = m_host.state().RX1_TEXT;
  beginInk(Ink::Received);
  putByte(out, 0xAA);
}

// On each host step, a held AA is written once it has waited kHoldMs, and then the whole pending
// buffer goes to the view and is emptied.
void TerminalPage::flushPending() {
  if (m_heldAA && m_heldSince.elapsed() >= kHoldMs) releaseHeld();
  QByteArray& out = m_host.state().RX1_TEXT;
  // An empty buffer leaves no text for any run to describe.
  if (out.isEmpty()) {
    m_runs.clear();
    return;
  }
  // While paused the text stays in the buffer, and boundPending keeps it near what the view would
  // keep.
  if (chk_rx1_pause->isChecked()) {
    boundPending();
    return;
  }
  // Offsets past the buffer's end mean it was emptied elsewhere, so the runs no longer apply.
  if (!m_runs.empty() && m_runs.back().start > out.size()) m_runs.clear();
  if (m_runs.empty()) {
    edt_rx1->appendAnsi(out);
  } else {
    const auto colour = [](Ink ink) {
      return ink == Ink::Sent ? kSentColour : ink == Ink::Stamp ? kStampColour : QColor();
    };
    // Text before the first run is received text, passed with a default QColor; each run reaches
    // to the next run's start or the buffer's end. Example: 30 bytes with runs {10, Sent} and {15,
    // Received} go out as 0-10 plain, 10-15 blue and 15-30 plain.
    edt_rx1->appendAnsi(out.left(m_runs[0].start));
    for (size_t i = 0; i < m_runs.size(); ++i) {
      const qsizetype end = i + 1 < m_runs.size() ? m_runs[i + 1].start : out.size();
      edt_rx1->appendAnsi(out.mid(m_runs[i].start, end - m_runs[i].start), colour(m_runs[i].ink));
    }
    // What comes next continues in the colour the text ended with.
    const Ink last = m_runs.back().ink;
    m_runs.clear();
    if (last != Ink::Received) m_runs.push_back({0, last});
  }
  out.clear();
}

// The text held back while paused stays within what the view would keep of it; the oldest
// goes in large steps, cut after a line break or a space where one is near, so that hex digits
// stay in their pairs.
void TerminalPage::boundPending() {
  QByteArray& out = m_host.state().RX1_TEXT;
  const qsizetype keep = edt_rx1->keepChars();
  // Nothing is cut until the buffer passes keep by an eighth, so trimming happens in steps of
  // about keep/8 rather than on every step.
  if (out.size() <= keep + keep / 8) return;
  // Example: keep 80000 with 90001 pending characters gives cut 10001. The cut then moves to just
  // after the first line break or space within 4096 characters; failing that, hex rounds it up to
  // 10002.
  qsizetype cut = out.size() - keep;
  const qsizetype limit = std::min(out.size(), cut + 4096);
  qsizetype at = cut;
  while (at < limit && out.at(at - 1) != '\n' && out.at(at - 1) != ' ') ++at;
  if (at < limit) {
    cut = at;
  } else if (!rdb_commrx1chr->isChecked()) {
    cut += cut & 1;  // plain hex pairs begin at even offsets of the pending text
  }
  out.remove(0, cut);
  // The run the cut falls in now starts at 0; those before it go.
  Ink current = Ink::Received;
  size_t drop = 0;
  while (drop < m_runs.size() && m_runs[drop].start <= cut) current = m_runs[drop++].ink;
  m_runs.erase(m_runs.begin(), m_runs.begin() + qsizetype(drop));
  for (InkRun& r : m_runs) r.start -= cut;
  if (current != Ink::Received) m_runs.insert(m_runs.begin(), {0, current});
}

// The view, pending buffer, runs and any held AA are reset together. The line is marked fresh, so
// the next output starts with no leading space or break.
void TerminalPage::clearReceived() {
  edt_rx1->clear();
  m_host.state().RX1_TEXT.clear();
  m_runs.clear();
  m_heldAA = false;
  m_freshLine = true;
}

QString TerminalPage::slotText(int k) const {
  // The memo separates lines with LF; sending and the INI file get CR LF.
  QString text = mmo_tx[size_t(k - 1)]->toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

void TerminalPage::setSlotText(int k, const QString& text) {
  QString plain = text;
  // Lone CRs become LF as well, so text from any source shows as separate lines in the memo.
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  mmo_tx[size_t(k - 1)]->setPlainText(plain);
}

void TerminalPage::btn_commtxClick(int k) {
  // The slot's text is converted with toAnsi, and its mode is taken from the HEX radio at the
  // moment of the click.
  if (k < 1 || k > kSlots) return;
  SendHexText(orv::toAnsi(slotText(k)), rdb_commtxhex[size_t(k - 1)]->isChecked(),
              SendKind::Terminal);
}

void TerminalPage::ckb_commtx1autosendClick() {
  // The interval is read only when the box is ticked, so editing it while running takes effect
  // only after the box is ticked again.
  if (ckb_commtx1autosend->isChecked()) {
    tim_autosend->setInterval(Edit_commtx1time->intValue());
    tim_autosend->start();
  } else {
    tim_autosend->stop();
  }
}

void TerminalPage::tim_autosendTimer() {
  // The boot loader must see nothing but the upgrade while one runs.
  if (holdForUpgrade(QStringLiteral("自动发送"))) return;
  // A peer that stopped reading: nothing more piles up until the queue has drained.
  if (auto* link = linkServices(); link && link->backlogged()) return;
  // Both checks skip a tick without stopping the timer, so sending resumes by itself once they
  // pass.
  btn_commtxClick(1);
}

void TerminalPage::btn_rx1_saveClick() {
  // The suggested name is RX1_ followed by the current date and time in yyyyMMdd_HHmmss form.
  const QString suggested =
      m_host.state().PROGRAM_DATA_FILE +
      QStringLiteral("RX1_%1.txt").arg(QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss"));
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("保存接收"), suggested,
                                   QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
  // An empty path means the dialog was cancelled.
  if (!path.isEmpty()) saveReceived(path);
}

bool TerminalPage::saveReceived(const QString& path) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves any existing file as it was.
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) {
    // Only text already in the view is saved, not pending text that has yet to be flushed.
    const QByteArray bytes = orv::toAnsi(edt_rx1->text());
    ok = file.write(bytes) == bytes.size() && file.commit();
  }
  if (!ok) {
    showMessage(this, MessageKind::Error,
                QStringLiteral("保存接收失败：%1\n%2").arg(path, file.errorString()));
    return false;
  }
  AddLog(QStringLiteral("接收数据已保存到%1").arg(path));
  return true;
}

QString TerminalPage::settingsFile() const {
  return m_host.state().PROGRAM_DATA_FILE + QLatin1String(kSettingsFile);
}

void TerminalPage::LoadSettings() {
  // Missing keys fall back to HEX mode, empty slot text, a 100 ms interval and all receive options
  // off.
  const orv::IniFile ini(orv::filePath(settingsFile()));
  for (int k = 1; k <= kSlots; ++k) {
    const bool hex = ini.readBool(kSendSection, key("TX", k), true);
    rdb_commtxhex[size_t(k - 1)]->setChecked(hex);
    rdb_commtxchr[size_t(k - 1)]->setChecked(!hex);
    setSlotText(k, QString::fromStdString(ini.readString(kSendSection, key("TX", k, "STR"), "")));
  }
  Edit_commtx1time->setValue(ini.readInteger(kSendSection, "TX1TIM", 100));
  const bool rxHex = ini.readBool(kReceiveSection, "RX", true);
  rdb_commrx1hex->setChecked(rxHex);
  rdb_commrx1chr->setChecked(!rxHex);
  chk_rx1_space->setChecked(ini.readBool(kReceiveSection, kSpaceKey, false));
  chk_rx1_framebreak->setChecked(ini.readBool(kReceiveSection, kFrameBreakKey, false));
  chk_rx1_time->setChecked(ini.readBool(kReceiveSection, kTimeKey, false));
  chk_rx1_showtx->setChecked(ini.readBool(kReceiveSection, kShowTxKey, false));
  // setChecked emits toggled only when the state changes, so this call makes m_plain follow the
  // loaded options in every case.
  optionsChanged();
}

void TerminalPage::SaveSettings() {
  orv::IniFile ini(orv::filePath(settingsFile()));
  for (int k = 1; k <= kSlots; ++k)
    ini.writeBool(kSendSection, key("TX", k), rdb_commtxhex[size_t(k - 1)]->isChecked());
  for (int k = 1; k <= kSlots; ++k)
    ini.writeString(kSendSection, key("TX", k, "STR"), slotText(k).toStdString());
  ini.writeInteger(kSendSection, "TX1TIM", Edit_commtx1time->intValue());
  ini.writeBool(kReceiveSection, "RX", rdb_commrx1hex->isChecked());
  // The view options join the file once one was ticked, so that a file of a user who never
  // used them keeps exactly its usual keys. Pausing is not kept: a view that stands still
  // after a start would look like a dead link.
  const std::pair<const char*, QCheckBox*> options[] = {{kSpaceKey, chk_rx1_space},
                                                        {kFrameBreakKey, chk_rx1_framebreak},
                                                        {kTimeKey, chk_rx1_time},
                                                        {kShowTxKey, chk_rx1_showtx}};
  for (const auto& [name, box] : options)
    if (box->isChecked() || ini.hasKey(kReceiveSection, name))
      ini.writeBool(kReceiveSection, name, box->isChecked());
  // A folder that cannot be written keeps the old settings; the user is told.
  std::string error;
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件RX1SET.INI保存失败：") + QString::fromStdString(error));
    noteSaveFailure(m_host.state(), settingsFile(), QString::fromStdString(error));
  }
}

// Both close hooks save, so settings are written whichever one the host calls; saving twice writes
// the same values.
void TerminalPage::FormCloseQuery(QObject*, bool&) { SaveSettings(); }

void TerminalPage::FormClose(QObject*, int&) { SaveSettings(); }
