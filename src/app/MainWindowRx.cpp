// Receive pump, status step, clear button, banner timer and the parser's hooks of the main
// window.
#include <QDateTime>
#include <QScrollBar>
#include <QSerialPort>

#include "AppendOnlyView.h"
#include "BootHandshake.h"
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
  m_chunkSkipped = 0;
  m_parser.AnalyseFrames(reinterpret_cast<const uint8_t*>(chunk.constData()),
                         static_cast<size_t>(chunk.size()));
  int64_t mavBytes = 0, mavHeld = 0;
  if (sSlider_mavlink->isOn()) {
    const uint64_t before = m_mavlinkPage->acceptedBytes();
    m_mavlinkPage->MAV_DATA_ANL(chunk);
    mavBytes = int64_t(m_mavlinkPage->acceptedBytes() - before);
    mavHeld = int64_t(m_mavlinkPage->pendingBytes());
    if (mavBytes > 0) m_lastGoodFrame.start();  // a healthy MAVLink line is a healthy line
  }
  // Bytes the frame parser passed over are errors only when they were no MAVLink message
  // either; those the MAVLink decoder still holds may yet become one.
  m_skipBalance += m_chunkSkipped - mavBytes;
  if (m_skipBalance > mavHeld) {
    const int64_t unknown = m_skipBalance - mavHeld;
    m_unknownBytes += unknown;
    m_stepErrors += unknown;
    m_skipBalance = mavHeld;
  }
}

void MainWindow::resetReceiveState() {
  m_parser.reset();
  m_lastGoodFrame.invalidate();
  m_skipBalance = 0;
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

bool MainWindow::telemetryStale() const {
  if (upgradeRunning() || m_state.boot.BOOT_LINK_STATE != 0) return true;
  const bool replaying = m_session->isReplaying();
  if (!Link_OK() && !replaying) return true;
  if (!m_lastGoodFrame.isValid()) return true;
  // A paused replay shows its moment as it was, not as stale.
  if (replaying && !m_session->isPlaying()) return false;
  return m_lastGoodFrame.elapsed() > 1000;
}

void MainWindow::tim_listItems1Timer() {
  // The error light counts real errors only (bytes a MAVLink message took are none) and stays
  // red for a second after one, so that a single bad frame is seen.
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  if (m_stepErrors > 0) m_errorHistory.emplace_back(nowMs, m_stepErrors);
  m_stepErrors = 0;
  while (!m_errorHistory.empty() && nowMs - m_errorHistory.front().first > 1000)
    m_errorHistory.pop_front();
  int64_t lastSecond = 0;
  for (const auto& e : m_errorHistory) lastSecond += e.second;
  if (lbl_csv_rec->isHidden() == m_state.CSV_WRITE_ENABLE)
    lbl_csv_rec->setVisible(m_state.CSV_WRITE_ENABLE);
  const bool stale = telemetryStale();
  m_state.DATA_STALE = stale;
  const bool red = lastSecond > 0 || !m_lastGoodFrame.isValid();
  RzGlyphStatus_dataerror->setImageIndex(red ? 6 : 7);
  const QString errorTip =
      QStringLiteral("误码：最近1秒%1个错误\n累计：校验错误的数据帧%2个，无法识别的字节%3个")
          .arg(lastSecond)
          .arg(m_sumErrors)
          .arg(m_unknownBytes);
  if (RzGlyphStatus_dataerror->toolTip() != errorTip) RzGlyphStatus_dataerror->setToolTip(errorTip);
  // Stale values stay readable but grey, beside a plain "无数据"; fresh frames bring them back.
  if (lbl_nodata->isHidden() != !stale) {
    lbl_nodata->setVisible(stale);
    lbl_nodata->setToolTip(QStringLiteral(
        "没有正在接收的遥测：串口未打开或已断开、固件升级中，或超过1秒没有收到数据帧"));
    for (QWidget* pane :
         {static_cast<QWidget*>(RzGlyphStatus_armed), static_cast<QWidget*>(RzGlyphStatus_votage),
          static_cast<QWidget*>(RzGlyphStatus_dataerror)})
      pane->setEnabled(!stale);
  }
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
  m_terminalPage->flushPending();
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
  m_terminalPage->clearReceived();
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
  BootHandshake::answer();
  m_firmwarePage->bootLinked();
}

void MainWindow::bootBoardInfo(const uint8_t* chars, size_t n) {
  const QString text = BootHandshake::boardInfoText(chars, n);
  m_firmwarePage->showBoardInfo(text);
  m_fcSettingsPage->setBoardText(BootHandshake::bareText(chars, n));
  AddLog(text);
}

void MainWindow::bootBootInfo(const uint8_t* chars, size_t n) {
  const QString text = BootHandshake::bootInfoText(chars, n);
  m_firmwarePage->showBootInfo(text);
  AddLog(text);
}
