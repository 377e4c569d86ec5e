// Receive pump, status step, clear button, banner timer and the parser's hooks of the main
// window.
#include <QDateTime>
#include <QScrollBar>
#include <QSerialPort>

#include "AnsiCodec.h"
#include "AppendOnlyView.h"
#include "DataWavePage.h"
#include "FcSettingsPage.h"
#include "FirmwarePage.h"
#include "GlyphStatus.h"
#include "LocalNumbers.h"
#include "MainWindow.h"
#include "MapPage.h"
#include "Marquee.h"
#include "MavlinkPage.h"
#include "NumberFormat.h"
#include "OnOffSlider.h"
#include "RadioGroup.h"
#include "SessionControl.h"
#include "StatusLabel.h"
#include "TerminalPage.h"
#include "TimedWavePage.h"
#include "UpgradeHold.h"
#include "UserFramesPage.h"

void MainWindow::ComPort1RxChar() {
  // An upgrade waiting for its acknowledgement gets it at once, not at the pump's next step.
  if (upgradeAwaitingAck() && UPGRADE_FAST_READ.load()) {
    tim_listItems0Timer();
    return;
  }
  if (!tim_list[0].isActive()) tim_list[0].start();
}

void MainWindow::tim_listItems0Timer() {
  tim_list[0].stop();
  if (rdg_linkmode->selectedText() == QLatin1String("COM")) ReadComData();
}

void MainWindow::ReadComData() {
  QSerialPort* port = m_link->ComPort1;
  if (!port->isOpen() || port->bytesAvailable() == 0) return;
  // Everything that waits is read, however much piled up while the GUI was busy: the parser
  // takes chunks of any size, so nothing is left behind in the queue.
  const QByteArray chunk = port->readAll();
  processChunk(chunk, m_session->received(chunk));
}

void MainWindow::processChunk(const QByteArray& chunk, int64_t timeUs) {
  m_rxTimeUs = timeUs > 0 ? timeUs : QDateTime::currentMSecsSinceEpoch() * 1000;
  const int64_t n = chunk.size();
  RX_BYTES += n;
  LAST_RX_COUNT = n;
  m_parser.AnalyseFrames(reinterpret_cast<const uint8_t*>(chunk.constData()),
                         static_cast<size_t>(chunk.size()));
  if (sSlider_mavlink->isOn()) m_mavlinkPage->MAV_DATA_ANL(chunk);
}

void MainWindow::resetReceiveState() {
  m_parser.reset();
  m_state.tele = orv::Telemetry{};
  m_mavlinkPage->restartDecoding();
  m_mapPage->restartTrack();
}

namespace {
/// Moves pending text to the end of a view in one piece. The view follows the end unless the
/// user scrolled up, and keeps the user's selection.
void flushInto(AppendOnlyView* view, QByteArray& pending) {
  if (!view || pending.isEmpty()) return;
  view->appendAnsi(pending);
  pending.clear();
}
}  // namespace

void MainWindow::tim_listItems1Timer() {
  RzGlyphStatus_dataerror->setImageIndex(m_parser.DATA_ERROR ? 6 : 7);
  QString rxtx = QStringLiteral("RX:%1\rTX:%2").arg(RX_BYTES).arg(m_link->TX_BYTES.load());
  // A backlog worth mentioning: the peer reads slower than we send, or not at all.
  const qint64 waiting = m_link->queuedBytes();
  if (waiting >= 64 * 1024 || m_link->backlogged())
    rxtx += QStringLiteral(" (待发%1K)").arg(waiting / 1024);
  if (RzLabel_rxtx->text() != rxtx) RzLabel_rxtx->setText(rxtx);
  RzGlyphStatus_votage->setCaption(
      orv::localNumber(orv::formatFixed(m_state.tele.PLANE_VOTAGE, 1)) + "V");
  const bool armed = m_state.tele.FLY_ARMED;
  RzGlyphStatus_armed->setImageIndex(armed ? 5 : 4);
  RzGlyphStatus_armed->setCaption(armed ? QStringLiteral("解锁") : QStringLiteral("锁定"));
  flushInto(m_terminalPage->edt_rx1, m_state.RX1_TEXT);
  if (!m_state.RX2_TEXT.isEmpty() || !m_state.DATASHOW_TEXT.isEmpty()) {
    flushInto(m_userFramesPage->edt_rx2, m_state.RX2_TEXT);
    flushInto(m_userFramesPage->edt_datashow, m_state.DATASHOW_TEXT);
  }
  m_dataWavePage->followStep();
  m_timedWavePage->followStep();
}

void MainWindow::btn_clearClick() {
  RX_BYTES = 0;
  m_link->TX_BYTES = 0;
  LAST_RX_COUNT = 0;
  m_terminalPage->edt_rx1->clear();
  m_userFramesPage->edt_rx2->clear();
  m_dataWavePage->clearWaves();
  m_timedWavePage->clearWaves();
}

void MainWindow::tim_listItems2Timer() {
  tim_list[2].stop();
  if (tim_list[2].interval() == 1) {
    // A log line stands still in the banner for five seconds.
    RzMarqueeStatus1->setScrolling(false);
    tim_list[2].setInterval(5000);
    tim_list[2].start();
  } else {
    RzMarqueeStatus1->setCaption(bannerDefaultCaption());
    RzMarqueeStatus1->setScrolling(true);
  }
}

void MainWindow::setLinkStateImage(int image) { RzGlyphStatus2->setImageIndex(image); }

void MainWindow::rawCapture(const uint8_t* data, size_t n) { m_terminalPage->rawCapture(data, n); }

void MainWindow::pidFrame(int n, const int16_t (&values)[9]) {
  m_fcSettingsPage->setPidFrameValues(n, values);
}

void MainWindow::bootAnswered() {
  SendHexText("BBBBBBBBBBBBBBBBBBBB", true);
  AddLog(QStringLiteral("连接飞控成功!!!"));
}

namespace {
/// A boot-loader text from its fixed-size field: boot loaders pad short texts with NUL bytes,
/// which are no characters to show.
QString bootText(const uint8_t* chars, size_t n) {
  QByteArray bytes(reinterpret_cast<const char*>(chars), qsizetype(n));
  bytes.replace('\0', QByteArray());
  return orv::fromAnsi(bytes);
}
}  // namespace

void MainWindow::bootBoardInfo(const uint8_t* chars, size_t n) {
  const QString text = QStringLiteral("硬件信息：") + bootText(chars, n);
  m_firmwarePage->showBoardInfo(text);
  AddLog(text);
}

void MainWindow::bootBootInfo(const uint8_t* chars, size_t n) {
  const QString text = QStringLiteral("BOOT信息：") + bootText(chars, n);
  m_firmwarePage->showBootInfo(text);
  AddLog(text);
}
