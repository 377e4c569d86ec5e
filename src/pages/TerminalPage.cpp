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
#include <QTimer>
#include <cmath>

#include "AnsiCodec.h"
#include "FilePath.h"
#include "IniFile.h"
#include "LinkServices.h"
#include "NumericEdit.h"
#include "UiMessages.h"
#include "UpgradeHold.h"

namespace {
constexpr char kSettingsFile[] = "RX1SET.INI";
constexpr char kSendSection[] = "发送设置";
constexpr char kReceiveSection[] = "接收设置";
const QString kPageCaption = QStringLiteral("基本收发");

std::string key(const char* prefix, int k, const char* suffix = "") {
  return prefix + std::to_string(k) + suffix;
}
}  // namespace

TerminalPage::TerminalPage(PageHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName("Form_rx1");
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
  for (int k = 1; k <= kSlots; ++k) gpb_tx[size_t(k - 1)] = buildSlot(k);
  gpb_rxset = buildReceiveSettings();
  pnl_send->setMinimumHeight(gpb_rxset->sizeHint().height() + kSlots * 60);
  pnl_send->installEventFilter(this);

  splitter->addWidget(RzSizePanel1);
  splitter->addWidget(pnl_send);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({700, 340});

  tim_autosend = new QTimer(this);
  tim_autosend->setObjectName("tim_autosend");
  tim_autosend->setTimerType(Qt::PreciseTimer);
  connect(tim_autosend, &QTimer::timeout, this, &TerminalPage::tim_autosendTimer);

  LoadSettings();
}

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
    connect(ckb_commtx1autosend, &QCheckBox::clicked, this,
            &TerminalPage::ckb_commtx1autosendClick);
  }
  return box;
}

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
  connect(btn_rx1_save, &QPushButton::clicked, this, &TerminalPage::btn_rx1_saveClick);
  box->setFixedHeight(box->sizeHint().height());
  return box;
}

bool TerminalPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnl_send && event->type() == QEvent::Resize) layoutSendSlots();
  return QWidget::eventFilter(watched, event);
}

void TerminalPage::layoutSendSlots() {
  const int w = pnl_send->width();
  const int rx = gpb_rxset->height();
  const int h = int(std::lround((pnl_send->height() - rx) / double(kSlots)));
  for (int k = 0; k < kSlots; ++k) gpb_tx[size_t(k)]->setGeometry(0, k * h, w, h);
  gpb_rxset->setGeometry(0, pnl_send->height() - rx, w, rx);
}

void TerminalPage::rawCapture(const uint8_t* data, size_t n) {
  if (n == 0) return;
  if (!chk_rx1_on->isChecked() && m_host.activeTabCaption() != kPageCaption) return;
  QByteArray& out = m_host.state().RX1_TEXT;
  if (rdb_commrx1chr->isChecked()) {
    // The bytes themselves: the view's decoder turns them into text, and it
    // keeps a character whose bytes arrive in two chunks whole.
    out.append(reinterpret_cast<const char*>(data), qsizetype(n));
    return;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const qsizetype at = out.size();
  out.resize(at + 2 * qsizetype(n));
  char* p = out.data() + at;
  for (size_t i = 0; i < n; ++i) {
    *p++ = kDigits[data[i] >> 4];
    *p++ = kDigits[data[i] & 0x0F];
  }
}

QString TerminalPage::slotText(int k) const {
  QString text = mmo_tx[size_t(k - 1)]->toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

void TerminalPage::setSlotText(int k, const QString& text) {
  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  mmo_tx[size_t(k - 1)]->setPlainText(plain);
}

void TerminalPage::btn_commtxClick(int k) {
  if (k < 1 || k > kSlots) return;
  SendHexText(orv::toAnsi(slotText(k)), rdb_commtxhex[size_t(k - 1)]->isChecked(),
              SendKind::Terminal);
}

void TerminalPage::ckb_commtx1autosendClick() {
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
  btn_commtxClick(1);
}

void TerminalPage::btn_rx1_saveClick() {
  const QString suggested =
      m_host.state().PROGRAM_DATA_FILE +
      QStringLiteral("RX1_%1.txt").arg(QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss"));
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("保存接收"), suggested,
                                   QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
  if (!path.isEmpty()) saveReceived(path);
}

bool TerminalPage::saveReceived(const QString& path) {
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) {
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
}

void TerminalPage::SaveSettings() {
  orv::IniFile ini(orv::filePath(settingsFile()));
  for (int k = 1; k <= kSlots; ++k)
    ini.writeBool(kSendSection, key("TX", k), rdb_commtxhex[size_t(k - 1)]->isChecked());
  for (int k = 1; k <= kSlots; ++k)
    ini.writeString(kSendSection, key("TX", k, "STR"), slotText(k).toStdString());
  ini.writeInteger(kSendSection, "TX1TIM", Edit_commtx1time->intValue());
  ini.writeBool(kReceiveSection, "RX", rdb_commrx1hex->isChecked());
  // A folder that cannot be written keeps the old settings; the user is told.
  std::string error;
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件RX1SET.INI保存失败：") + QString::fromStdString(error));
    noteSaveFailure(m_host.state(), settingsFile(), QString::fromStdString(error));
  }
}

void TerminalPage::FormCloseQuery(QObject*, bool&) { SaveSettings(); }

void TerminalPage::FormClose(QObject*, int&) { SaveSettings(); }
