/*
 * Loads a firmware image from disk and uploads it to the board's boot loader through a
 * FirmwareUploader. Before an upload, the user links to the boot loader; that step is a
 * BootHandshake stepped every 10 ms by tmr1 until it reports done. The image is kept in BIN_DATA,
 * BIN_LEN and BIN_NAME, and the upload button checks link, image, boot link and size before
 * starting. Once an upload starts, the handshake timer is stopped and the boot link state is
 * cleared, so no handshake bytes get between packets. Board and boot loader text from the
 * handshake replies is shown in the labels.
 */
#include "FirmwarePage.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "BootFrames.h"
#include "BootHandshake.h"
#include "FirmwareImage.h"
#include "FirmwareUpload.h"
#include "LinkServices.h"
#include "UiMessages.h"

namespace {

// The load-time size limit, also quoted in the too-large message.
const qint64 kMaxImageBytes = FirmwareImage::maxBytes();

QToolButton* textButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setMinimumSize(110, 32);
  return b;
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

FirmwarePage::FirmwarePage(PageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_handshake(host.state().boot) {
  setObjectName("Form_binup");
  // Uses the same acknowledgement state as the PID uploader, which is why start() can report
  // AckBusy while PID frames are being written.
  m_uploader = new FirmwareUploader(m_host.state().ack, this);

  auto* info = new QGroupBox(QStringLiteral("固件信息"), this);
  auto* infoLayout = new QVBoxLayout(info);
  lbl_binfilename = namedLabel(info, "lbl_binfilename", QStringLiteral("已选文件："));
  lbl_binname = namedLabel(info, "lbl_binname", QStringLiteral("固件名称："));
  lbl_binver = namedLabel(info, "lbl_binver", QStringLiteral("版本信息："));
  lbl_binlen = namedLabel(info, "lbl_binlen", QStringLiteral("固件大小："));
  lbl_bintime = namedLabel(info, "lbl_bintime", QStringLiteral("固件信息："));
  for (QLabel* l : {lbl_binfilename, lbl_binname, lbl_binver, lbl_binlen, lbl_bintime})
    infoLayout->addWidget(l);
  infoLayout->addStretch(1);
  auto* infoButtons = new QHBoxLayout;
  btn_loadbin = textButton(info, "btn_loadbin", QStringLiteral("载入固件"));
  btn_binupdata = textButton(info, "btn_binupdata", QStringLiteral("写入固件"));
  infoButtons->addWidget(btn_loadbin);
  infoButtons->addWidget(btn_binupdata);
  infoButtons->addStretch(1);
  infoLayout->addLayout(infoButtons);

  auto* method = new QGroupBox(QStringLiteral("升级方式"), this);
  auto* methodLayout = new QVBoxLayout(method);
  lbl_boardinfo = namedLabel(method, "lbl_boardinfo", QStringLiteral("硬件信息："));
  lbl_bootinfo = namedLabel(method, "lbl_bootinfo", QStringLiteral("BOOT版本："));
  btn_link = textButton(method, "btn_link", QStringLiteral("连接飞控"));
  methodLayout->addWidget(lbl_boardinfo);
  methodLayout->addWidget(lbl_bootinfo);
  methodLayout->addStretch(1);
  methodLayout->addWidget(btn_link, 0, Qt::AlignLeft);

  sProgressBar_update = new QProgressBar(this);
  sProgressBar_update->setObjectName("sProgressBar_update");
  sProgressBar_update->setRange(0, 100);
  sProgressBar_update->setValue(0);

  auto* groups = new QHBoxLayout;
  groups->addWidget(info, 1);
  groups->addWidget(method, 1);
  auto* page = new QVBoxLayout(this);
  page->addLayout(groups);
  page->addStretch(1);
  page->addWidget(sProgressBar_update);

  tmr1.setObjectName("tmr1");
  // Each tick runs one handshake step; the timer runs only between btn_linkClick and the end of
  // the handshake or an upload start.
  tmr1.setInterval(10);
  tmr1.setTimerType(Qt::PreciseTimer);
  connect(&tmr1, &QTimer::timeout, this, &FirmwarePage::tmr1Timer);
  connect(btn_loadbin, &QToolButton::clicked, this, &FirmwarePage::btn_loadbinClick);
  connect(btn_link, &QToolButton::clicked, this, &FirmwarePage::btn_linkClick);
  connect(btn_binupdata, &QToolButton::clicked, this, &FirmwarePage::btn_binupdataClick);
  // The progress value goes straight to the bar, which has a range of 0 to 100.
  connect(m_uploader, &FirmwareUploader::progress, sProgressBar_update, &QProgressBar::setValue);
  connect(m_uploader, &FirmwareUploader::message, this, [this](const QString& text, bool failure) {
    // The bar tells the outcome: full after a success, empty after a failure (a bar left half
    // way would read as a run still going).
    sProgressBar_update->setValue(failure ? 0 : 100);
    showMessage(this, failure ? MessageKind::Error : MessageKind::Information, text);
  });
  // Default file dialog; an empty result leaves the loaded image unchanged.
  m_chooser = [this] {
    return QFileDialog::getOpenFileName(this, QStringLiteral("载入固件"), QString(),
                                        QStringLiteral("固件 (*.orv);;所有文件 (*)"));
  };
}

FirmwarePage::~FirmwarePage() { tmr1.stop(); }

// Stops both the handshake and any running upload when the page closes.
void FirmwarePage::FormClose(QObject*, int&) {
  tmr1.stop();
  m_uploader->stopAll();
}

void FirmwarePage::showBoardInfo(const QString& labelText) { lbl_boardinfo->setText(labelText); }
void FirmwarePage::bootLinked() { m_bootLinked = true; }
void FirmwarePage::showBootInfo(const QString& labelText) { lbl_bootinfo->setText(labelText); }

void FirmwarePage::refuse(const QString& text) {
  AddLog(text);
  showMessage(this, MessageKind::Warning, text);
}

void FirmwarePage::btn_loadbinClick() {
  const QString path = m_chooser ? m_chooser() : QString();
  if (path.isEmpty()) return;  // cancelled: the loaded image stays
  loadImage(path);
}

bool FirmwarePage::loadImage(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  FirmwareImage image = FirmwareImage::read(path);
  // Empty images load without complaint; the BIN_LEN check in btn_binupdataClick refuses them
  // later. Every other problem returns before BIN_DATA changes, so the earlier image stays loaded.
  switch (image.problem) {
    case FirmwareImage::Problem::None:
    case FirmwareImage::Problem::Empty:  // refused when written
      break;
    case FirmwareImage::Problem::NotAFile:
      refuse(QStringLiteral("“%1”不是普通文件，不能作为固件载入").arg(path));
      return false;
    case FirmwareImage::Problem::Unreadable:
      refuse(QStringLiteral("无法读取固件文件“%1”：%2").arg(name, image.reason));
      return false;
    case FirmwareImage::Problem::TooLarge:
      // When grew is set, the message leaves out the file size.
      if (image.grew)
        refuse(QStringLiteral("固件文件“%1”过大，最多%2字节").arg(name).arg(kMaxImageBytes));
      else
        refuse(QStringLiteral("固件文件“%1”过大（%2字节），最多%3字节（%4包）")
                   .arg(name)
                   .arg(image.size)
                   .arg(kMaxImageBytes)
                   .arg(orv::kMaxFirmwarePackets));
      return false;
  }
  const QByteArray data = image.data;
  // A run in progress keeps sending its own copy.
  BIN_DATA = data;
  BIN_LEN = data.size();
  BIN_NAME = name;
  m_loaded = true;
  lbl_binfilename->setText(QStringLiteral("固件名称：") + BIN_NAME);
  lbl_binlen->setText(QStringLiteral("固件大小：") + QString::number(BIN_LEN));
  return true;
}

void FirmwarePage::btn_linkClick() {
  // Twenty stray bytes every 10 ms between the packets would spoil them on the boot loader.
  if (m_uploader->isRunning()) {
    AddLog(QStringLiteral("固件升级进行中，不能连接飞控"));
    return;
  }
  // Starts a fresh handshake; the timer then steps it every tick.
  m_handshake.begin();
  tmr1.start();
}

void FirmwarePage::tmr1Timer() {
  // No burst may land between the packets of an upgrade: an unanswered link attempt ends here.
  if (m_uploader->isRunning()) {
    orv::BootLinkState& boot = m_host.state().boot;
    // Clears the handshake's shared link state so no later step carries on from it.
    boot.BOOT_LINK_STATE = 0;
    boot.BOOT_LINK_COUNT = 0;
    tmr1.stop();
    return;
  }
  // The timer stops when step() returns false.
  if (!m_handshake.step()) tmr1.stop();
}

void FirmwarePage::btn_binupdataClick() {
  LinkServices* services = linkServices();
  // With the link down the click does nothing, with no message.
  if (!services || !services->Link_OK) return;
  // Without bytes to send, the run would report success having written nothing.
  if (!m_loaded) return refuse(QStringLiteral("未载入固件，请先载入固件再写入！"));
  // The boot loader answers only once it was linked: without that the run could only fail.
  if (!m_bootLinked)
    return refuse(QStringLiteral("请先点击“连接飞控”，等日志显示“连接飞控成功!!!”后再写入固件。"));
  if (BIN_LEN == 0) return refuse(QStringLiteral("固件文件为空，无法写入！"));
  // The upload limit is packet count times packet size. For example, if BIN_PACK_SIZE were 256 and
  // the limit 1000 packets, any image over 256000 bytes is refused.
  if (size_t(BIN_LEN) > orv::kMaxFirmwarePackets * orv::BIN_PACK_SIZE)
    return refuse(QStringLiteral("固件过大，无法写入！"));
  switch (m_uploader->start(BIN_DATA)) {
    case FirmwareUploader::Start::Started:
      // An unanswered link attempt ends here: its bursts must not land between the packets.
      tmr1Timer();
      break;
    case FirmwareUploader::Start::AckBusy:
      refuse(QStringLiteral("PID参数正在写入，请等待写入结束后再升级固件！"));
      break;
    // A closed link produces no message here.
    case FirmwareUploader::Start::LinkClosed:
      break;
  }
}

// Both boot replies are turned into display text by BootHandshake and only shown; this page stores
// neither.
void FirmwarePage::bootBoardInfo(const uint8_t* chars, size_t n) {
  showBoardInfo(BootHandshake::boardInfoText(chars, n));
}

void FirmwarePage::bootBootInfo(const uint8_t* chars, size_t n) {
  showBootInfo(BootHandshake::bootInfoText(chars, n));
}
