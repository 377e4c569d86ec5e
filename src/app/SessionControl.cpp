/*
 * Records the bytes the link receives and sends into one .orvs file per link session, each with
 * its microsecond time, and plays such files back into the receive path. Recording follows the
 * LinkController's opened and closed signals. The receive path hands each live chunk to
 * received(), and a 250 ms timer flushes the writer and enforces the folder cap. A replay goes
 * from startReplay (with the index read in a worker thread for large files) to beginReplay, and
 * then replayTick feeds the blocks whose time has come. m_replaying, m_playing, m_posUs and m_next
 * are the replay state that seek, setPlaying and the ticks share.
 */
#include "SessionControl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <limits>

#include "FilePath.h"
#include "IniFile.h"
#include "LinkController.h"
#include "LinkServices.h"
#include "OnOffSlider.h"
#include "ReceivePath.h"
#include "UiMessages.h"

namespace {
constexpr int kFlushMs = 250;         // at most a quarter second is lost with a crash
// 40 flush ticks of 250 ms make the ten seconds between cap checks.
constexpr int kCapCheckTicks = 40;    // the folder cap is checked every ten seconds
constexpr int kReplayTickMs = 10;     // replay clock step at real-time speeds
// At Fastest there is no clock to wait for, so this bound keeps one tick from freezing the window;
// the timer's 0 ms interval resumes feeding on the next turn.
constexpr int kFastestBudgetMs = 30;  // work per event-loop turn at the fastest speed
// Multiplier of the replay clock per speed, in the order of the replay bar's speed list;
// replayTick reads it only when the speed is not Fastest.
constexpr int kSpeedFactor[] = {1, 2, 4, 8, 0};

// Formats a microsecond count as MM:SS, or as H:MM:SS from one hour on: 125 s gives 02:05, and
// 3725 s gives 1:02:05.
QString clockText(uint64_t us) {
  const uint64_t s = us / 1000000;
  if (s >= 3600)
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2")
      .arg(s / 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

/// A port name as a file-name part: "/dev/ttyUSB0" → "ttyUSB0", "COM3" → "COM3".
QString portPart(const QString& port) {
  // A port name that ends in a separator has no last part, so the whole string is used. Each
  // character other than a letter, a digit, '.', '-' or '_' then becomes '_', so "COM 3" becomes
  // "COM_3".
  QString name = QFileInfo(port).fileName();
  if (name.isEmpty()) name = port;
  for (QChar& c : name)
    if (!(c.isLetterOrNumber() || c == '.' || c == '-' || c == '_')) c = '_';
  // Only an empty input reaches this fallback.
  return name.isEmpty() ? QStringLiteral("port") : name;
}
}  // namespace

SessionControl::SessionControl(QWidget& window, const AppState& state, LinkController& link,
                               ReceivePath& receive)
    : QObject(&window), m_window(window), m_state(state), m_link(link), m_receive(receive) {
  // A session is recorded from the opening of the link until it closes or the port is lost;
  // opening the link ends a replay.
  connect(&link, &LinkController::opened, this, &SessionControl::linkOpened);
  connect(&link, &LinkController::closed, this, &SessionControl::linkClosed);
  connect(&link, &LinkController::replayEndRequested, this, &SessionControl::stopReplay);
  // With this hook, each live chunk goes through received(), which records the chunk and returns
  // its time.
  receive.setLiveRecorder([this](const QByteArray& bytes) { return received(bytes); });
  m_flushTimer.setInterval(kFlushMs);
  connect(&m_flushTimer, &QTimer::timeout, this, &SessionControl::flushTick);
  // A precise timer keeps the 10 ms steps even; replayTick measures the real elapsed time anyway,
  // so a late tick does not slow the replay.
  m_replayTimer.setTimerType(Qt::PreciseTimer);
  m_replayTimer.setInterval(kReplayTickMs);
  connect(&m_replayTimer, &QTimer::timeout, this, &SessionControl::replayTick);
  // While a large file is being indexed, the progress text is redrawn ten times a second.
  m_indexTimer.setInterval(100);
  connect(&m_indexTimer, &QTimer::timeout, this, &SessionControl::showIndexProgress);
}

// The worker must be joined before it is deleted; the cancel flag makes the reader's progress
// callback return false, so the join does not wait for a full index.
SessionControl::~SessionControl() {
  if (m_indexThread) {
    m_indexCancel->store(true);
    m_indexThread->wait();
    delete m_indexThread;
  }
  // Ends a running recording; null means that no error text is wanted.
  m_writer.close(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Widgets

QWidget* SessionControl::buildSettingsGroup(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("会话记录与回放"), parent);
  box->setObjectName("gpb_session");
  auto* g = new QGridLayout(box);
  sSlider_session_record = new OnOffSlider(box);
  sSlider_session_record->setObjectName("sSlider_session_record");
  // Recording is on by default until loadSettings applies the saved choice.
  sSlider_session_record->setOn(true);
  sSlider_session_record->setToolTip(
      QStringLiteral("连接打开期间，把收发的每个字节连同时间记录到 ORV_TC/sessions/"));
  spe_session_cap = new QSpinBox(box);
  spe_session_cap->setObjectName("spe_session_cap");
  // The range is 16 MiB to 1 TiB; setCapMiB reads the value back, so a cap set while the box
  // exists lies inside this range.
  spe_session_cap->setRange(16, 1024 * 1024);
  spe_session_cap->setSingleStep(256);
  spe_session_cap->setSuffix(QStringLiteral(" MiB"));
  spe_session_cap->setValue(kDefaultCapMiB);
  spe_session_cap->setToolTip(QStringLiteral("超过上限时，先删除最早的会话记录"));
  btn_replay_open = new QToolButton(box);
  btn_replay_open->setObjectName("btn_replay_open");
  btn_replay_open->setText(QStringLiteral("回放会话..."));
  btn_session_folder = new QToolButton(box);
  btn_session_folder->setObjectName("btn_session_folder");
  btn_session_folder->setText(QStringLiteral("打开记录文件夹"));
  g->addWidget(new QLabel(QStringLiteral("记录会话"), box), 0, 0, Qt::AlignHCenter);
  g->addWidget(sSlider_session_record, 1, 0, Qt::AlignHCenter);
  g->addWidget(new QLabel(QStringLiteral("文件夹上限"), box), 0, 1);
  g->addWidget(spe_session_cap, 1, 1);
  g->addWidget(btn_replay_open, 0, 2);
  g->addWidget(btn_session_folder, 1, 2);
  connect(btn_replay_open, &QToolButton::clicked, this, &SessionControl::openReplayDialog);
  connect(btn_session_folder, &QToolButton::clicked, this, [this] {
    // The folder is made first, because it may not exist before the first recording.
    QDir().mkpath(folder());
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder()));
  });
  connect(sSlider_session_record, &OnOffSlider::toggled, this, [this](bool on) {
    // Switched off while recording: the running file ends here; switched on: it starts with
    // the next opening of the link.
    if (!on && isRecording()) stopRecording(QString());
  });
  // The cap takes effect when an edit is finished (Enter, focus out, the arrows), never for the
  // values a number passes through while it is typed.
  spe_session_cap->setKeyboardTracking(false);
  connect(spe_session_cap, qOverload<int>(&QSpinBox::valueChanged), this,
          &SessionControl::capEdited);
  return box;
}

QWidget* SessionControl::buildRecordIndicator(QWidget* parent) {
  lbl_session_rec = new QLabel(QStringLiteral("● 记录"), parent);
  lbl_session_rec->setObjectName("lbl_session_rec");
  lbl_session_rec->setStyleSheet(QStringLiteral("color:#d62828;font-weight:bold;"));
  lbl_session_rec->setToolTip(QStringLiteral("正在记录会话"));
  lbl_session_rec->hide();
  return lbl_session_rec;
}

QWidget* SessionControl::buildReplayBar(QWidget* parent) {
  pnl_replay = new QWidget(parent);
  pnl_replay->setObjectName("pnl_replay");
  pnl_replay->setAttribute(Qt::WA_StyledBackground, true);
  pnl_replay->setStyleSheet(QStringLiteral("#pnl_replay{background:#fff4d6;}"));
  auto* lay = new QHBoxLayout(pnl_replay);
  lay->setContentsMargins(6, 2, 6, 2);
  auto* title = new QLabel(QStringLiteral("回放"), pnl_replay);
  title->setStyleSheet(QStringLiteral("font-weight:bold;"));
  lbl_replay_file = new QLabel(pnl_replay);
  lbl_replay_file->setObjectName("lbl_replay_file");
  btn_replay_play = new QToolButton(pnl_replay);
  btn_replay_play->setObjectName("btn_replay_play");
  btn_replay_play->setText(QStringLiteral("暂停"));
  cbb_replay_speed = new QComboBox(pnl_replay);
  cbb_replay_speed->setObjectName("cbb_replay_speed");
  cbb_replay_speed->addItems({QStringLiteral("1×"), QStringLiteral("2×"), QStringLiteral("4×"),
                              QStringLiteral("8×"), QStringLiteral("最快")});
  sld_replay_pos = new QSlider(Qt::Horizontal, pnl_replay);
  sld_replay_pos->setObjectName("sld_replay_pos");
  sld_replay_pos->setRange(0, 0);
  lbl_replay_time = new QLabel(QStringLiteral("00:00 / 00:00"), pnl_replay);
  lbl_replay_time->setObjectName("lbl_replay_time");
  btn_replay_stop = new QToolButton(pnl_replay);
  btn_replay_stop->setObjectName("btn_replay_stop");
  btn_replay_stop->setText(QStringLiteral("结束回放"));
  lay->addWidget(title);
  lay->addWidget(lbl_replay_file);
  lay->addWidget(btn_replay_play);
  lay->addWidget(cbb_replay_speed);
  lay->addWidget(sld_replay_pos, 1);
  lay->addWidget(lbl_replay_time);
  lay->addWidget(btn_replay_stop);
  pnl_replay->hide();

  connect(btn_replay_play, &QToolButton::clicked, this, [this] { setPlaying(!m_playing); });
  connect(cbb_replay_speed, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int i) { setSpeed(Speed(qBound(0, i, int(Fastest)))); });
  connect(btn_replay_stop, &QToolButton::clicked, this, [this] {
    // While indexing there is no replay yet, so the button only cancels the read.
    if (isIndexing()) {
      cancelIndexing();
      return;
    }
    // The port is taken before stopReplay and cleared, so a later stop does not offer it again.
    const QString port = std::exchange(m_reopenPort, QString());
    stopReplay();
    // The link the replay closed may come back with one click.
    if (port.isEmpty() || m_link.isOpen()) return;
    const int answer =
        askQuestion(&m_window, QStringLiteral("回放已结束。重新打开回放前的串口%1吗？").arg(port),
                    {QStringLiteral("重新打开"), QStringLiteral("不用")}, 0);
    if (answer != 0) return;
    m_link.open(port, m_reopenBaud);
  });
  // The slider's unit is the millisecond. Dragging seeks on release; a click on the groove,
  // the wheel and the keys seek at once.
  connect(sld_replay_pos, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
  connect(sld_replay_pos, &QSlider::sliderReleased, this, [this] {
    m_sliderHeld = false;
    seek(uint64_t(sld_replay_pos->value()) * sliderUnitUs());
  });
  connect(sld_replay_pos, &QSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderMove) return;  // a drag: seek on release
    // The seek runs on the next event-loop turn and is dropped if a drag has started meanwhile; it
    // reads sliderPosition, the position that the action moved to.
    QTimer::singleShot(0, this, [this] {
      if (!m_sliderHeld) seek(uint64_t(sld_replay_pos->sliderPosition()) * sliderUnitUs());
    });
  });
  return pnl_replay;
}

// Gives the microseconds per slider step: 1000 while the duration in milliseconds fits an int,
// otherwise duration / INT_MAX + 1. For 3·10^12 µs (about 35 days) the step is 1397, which gives 2
// 147 458 840 steps, just under INT_MAX.
uint64_t SessionControl::sliderUnitUs() const {
  constexpr uint64_t kMaxSteps = uint64_t(std::numeric_limits<int>::max());
  const uint64_t d = durationUs();
  return d / 1000 <= kMaxSteps ? 1000 : d / kMaxSteps + 1;
}

void SessionControl::updateReplayBar() {
  if (!pnl_replay) return;
  btn_replay_play->setText(m_playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
  // The slider counts in milliseconds, or in coarser steps for a session longer than an int of
  // milliseconds (24 days), so that its end is always the session's end.
  const uint64_t unit = sliderUnitUs();
  const int total = int(durationUs() / unit);
  if (sld_replay_pos->maximum() != total) sld_replay_pos->setMaximum(total);
  // While the user holds the handle, the position is not pushed, so the handle stays where it is
  // dragged; signals are blocked so that listeners see no change from this update.
  if (!m_sliderHeld) {
    const QSignalBlocker block(sld_replay_pos);
    // The value is clamped to total, so the handle never goes past the end.
    sld_replay_pos->setValue(int(qMin<uint64_t>(m_posUs / unit, uint64_t(total))));
  }
  lbl_replay_time->setText(clockText(qMin(m_posUs, durationUs())) + " / " +
                           clockText(durationUs()));
}

// ---------------------------------------------------------------------------------------------
// Settings

bool SessionControl::recordingEnabled() const {
  // False until the settings group is built, so no recording starts before the switch exists.
  return sSlider_session_record && sSlider_session_record->isOn();
}
void SessionControl::setRecordingEnabled(bool on) {
  if (sSlider_session_record) sSlider_session_record->setOn(on);
}
int SessionControl::capMiB() const { return m_capMiB; }
void SessionControl::setCapMiB(int mib) {
  // A zero or negative value falls back to kDefaultCapMiB, and the box then clamps it, so 8
  // becomes 16. Signals are blocked so that capEdited does not prompt for a value that comes from
  // the settings.
  m_capMiB = mib > 0 ? mib : kDefaultCapMiB;
  if (spe_session_cap) {
    const QSignalBlocker block(spe_session_cap);
    spe_session_cap->setValue(m_capMiB);
    m_capMiB = spe_session_cap->value();  // within the box's range
  }
}

void SessionControl::capEdited() {
  const int cap = spe_session_cap->value();
  // An unchanged cap asks nothing and deletes nothing.
  if (cap == m_capMiB) return;
  qint64 bytes = 0;
  const QStringList doomed = sessionsOverCap(cap, &bytes);
  // Only a cap that would delete files asks first; raising the cap, or lowering it with no loss,
  // applies without a question.
  if (!doomed.isEmpty()) {
    const int answer =
        askQuestion(&m_window,
                    QStringLiteral("新的上限 %1 MiB 会删除最早的 %2 个会话记录（共 %3 "
                                   "MiB）：\n%4%5\n\n确定删除并应用新的上限吗？")
                        .arg(cap)
                        .arg(doomed.size())
                        .arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1))
                        .arg(doomed.mid(0, 5).join('\n'))
                        .arg(doomed.size() > 5 ? QStringLiteral("\n…") : QString()),
                    {QStringLiteral("删除并应用"), QStringLiteral("取消")}, 1);
    // Cancel is the default (index 1). It puts the old value back without entering this slot
    // again.
    if (answer != 0) {
      const QSignalBlocker block(spe_session_cap);
      spe_session_cap->setValue(m_capMiB);
      return;
    }
  }
  m_capMiB = cap;
  // enforceCap repeats the same walk over the folder and deletes the files.
  if (!doomed.isEmpty()) enforceCap();
}

// Walks the folder like enforceCap but deletes nothing. Files in name order are oldest first
// because of the yyyyMMdd-HHmmss prefix, and they are listed until the total fits. The running
// recording counts at the writer's size and is never listed. Example: with a 16 MiB cap, files of
// 10 and 5 MiB plus a 4 MiB recording total 19 MiB; dropping the 10 MiB file leaves 9 MiB, so one
// file is listed and *bytes is 10 MiB.
QStringList SessionControl::sessionsOverCap(int capMiB, qint64* bytes) const {
  const QFileInfoList files =
      QDir(folder()).entryInfoList({QStringLiteral("*.orvs")}, QDir::Files, QDir::Name);
  const qint64 cap = qint64(capMiB) * 1024 * 1024;
  const QString current = QFileInfo(recordingPath()).fileName();
  qint64 total = 0;
  for (const QFileInfo& f : files)
    total += f.fileName() == current ? qint64(m_writer.size()) : f.size();
  QStringList doomed;
  *bytes = 0;
  for (const QFileInfo& f : files) {
    if (total <= cap) break;
    if (f.fileName() == current) continue;
    doomed << f.fileName();
    *bytes += f.size();
    total -= f.size();
  }
  return doomed;
}
void SessionControl::loadSettings(const orv::IniFile& ini) {
  // A missing section gives recording on and the default cap.
  setRecordingEnabled(ini.readBool("SESSION", "Record", true));
  setCapMiB(ini.readInteger("SESSION", "CapMB", kDefaultCapMiB));
}

void SessionControl::saveSettings(orv::IniFile& ini) const {
  ini.writeBool("SESSION", "Record", recordingEnabled());
  ini.writeInteger("SESSION", "CapMB", capMiB());
}

QString SessionControl::folder() const {
  // "sessions/" is appended to PROGRAM_DATA_FILE directly, with no separator added.
  return m_state.PROGRAM_DATA_FILE + QStringLiteral("sessions/");
}
QString SessionControl::recordingPath() const {
  return isRecording() ? QString::fromStdString(m_writer.path()) : QString();
}

// ---------------------------------------------------------------------------------------------
// Recording

void SessionControl::linkOpened(const QString& port, int baud) {
  // Nothing starts during a replay or while recording is switched off.
  if (m_replaying || !recordingEnabled()) return;
  // A recording that is still running is closed, so each opening of the link gets its own file.
  if (isRecording()) stopRecording(QString());
  QDir().mkpath(folder());
  const QDateTime now = QDateTime::currentDateTime();
  const QString stem =
      folder() + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + '_' + portPart(port);
  QString path = stem + QStringLiteral(".orvs");
  // Two openings of the same port within one second get the suffixes -2, -3 and so on.
  for (int k = 2; QFileInfo::exists(path); ++k) path = stem + QStringLiteral("-%1.orvs").arg(k);
  orv::SessionInfo info;
  // The start time is in microseconds since the epoch, at millisecond resolution.
  info.startUs = uint64_t(now.toMSecsSinceEpoch()) * 1000;
  // A negative baud is stored as 0.
  info.baud = uint32_t(qMax(0, baud));
  info.port = port.toStdString();
  std::string error;
  // On failure nothing below runs, so no flush timer starts and no indicator is shown.
  if (!m_writer.open(orv::filePath(path), info, &error)) {
    AddLog(QStringLiteral("无法记录会话“%1”：%2").arg(path, QString::fromStdString(error)));
    return;
  }
  m_recStartUs = info.startUs;
  // Block times are measured from this moment, in microseconds, by m_recClock.
  m_recClock.start();
  m_flushTicks = 0;
  m_flushTimer.start();
  if (lbl_session_rec) lbl_session_rec->show();
  // The new file is still small, so this mainly trims older sessions when the folder already
  // exceeds the cap.
  enforceCap();
}

void SessionControl::linkClosed() {
  if (isRecording()) stopRecording(QString());
}

int64_t SessionControl::received(const QByteArray& bytes) {
  // A return of 0 means the chunk was not recorded; processChunk then stamps the chunk with the
  // wall clock instead.
  if (!isRecording() || bytes.isEmpty()) return 0;
  const uint64_t at = uint64_t(m_recClock.nsecsElapsed() / 1000);
  m_writer.add(orv::session::Received, at, reinterpret_cast<const uint8_t*>(bytes.constData()),
               size_t(bytes.size()));
  // The same time a replay of this block gives: start of the file plus the block's time.
  return int64_t(m_recStartUs + at);
}

void SessionControl::sent(const QByteArray& bytes) {
  if (!isRecording() || bytes.isEmpty()) return;
  m_writer.add(orv::session::Sent, uint64_t(m_recClock.nsecsElapsed() / 1000),
               reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// A failed flush ends the recording, with the writer's error as the reason. On every 40th tick
// (ten seconds) the folder cap is checked.
void SessionControl::flushTick() {
  std::string error;
  if (!m_writer.flush(&error)) {
    stopRecording(QStringLiteral("写入失败：") + QString::fromStdString(error));
    return;
  }
  if (++m_flushTicks >= kCapCheckTicks) {
    m_flushTicks = 0;
    enforceCap();
  }
}

void SessionControl::stopRecording(const QString& why) {
  // The timer and the indicator are reset even when nothing is recording.
  m_flushTimer.stop();
  if (lbl_session_rec) lbl_session_rec->hide();
  if (!isRecording()) return;
  const QString path = QString::fromStdString(m_writer.path());
  std::string error;
  const bool ok = m_writer.close(&error);
  // A given reason is always logged; without one, a line is logged only when closing failed.
  if (!why.isEmpty())
    AddLog(QStringLiteral("会话记录已停止（%1）：%2").arg(why, QFileInfo(path).fileName()));
  else if (!ok)
    AddLog(QStringLiteral("会话记录未能完整保存（%1）：%2")
               .arg(QString::fromStdString(error), QFileInfo(path).fileName()));
}

// Deletes the oldest session files, in name order, until the folder fits the cap, and never the
// running one. A file that cannot be removed keeps its size in the total, and the walk moves on to
// the next file.
void SessionControl::enforceCap() {
  QDir dir(folder());
  const QFileInfoList files =
      dir.entryInfoList({QStringLiteral("*.orvs")}, QDir::Files, QDir::Name);
  const qint64 cap = qint64(capMiB()) * 1024 * 1024;
  const QString current = QFileInfo(recordingPath()).fileName();
  qint64 total = 0;
  for (const QFileInfo& f : files)
    total += f.fileName() == current ? qint64(m_writer.size()) : f.size();
  for (const QFileInfo& f : files) {
    if (total <= cap) break;
    if (f.fileName() == current) continue;
    if (QFile::remove(f.absoluteFilePath())) {
      total -= f.size();
      AddLog(QStringLiteral("会话记录文件夹超过上限 %1 MiB，已删除最早的记录：%2")
                 .arg(capMiB())
                 .arg(f.fileName()));
    }
  }
  // The running recording alone is past the cap: it ends here rather than fill the disk.
  if (total > cap && isRecording()) stopRecording(QStringLiteral("已达到文件夹上限"));
}

// ---------------------------------------------------------------------------------------------
// Replay

void SessionControl::openReplayDialog() {
  const QString path =
      QFileDialog::getOpenFileName(&m_window, QStringLiteral("回放会话"), folder(),
                                   QStringLiteral("会话记录 (*.orvs);;所有文件 (*)"));
  // A cancelled dialog returns an empty path and starts nothing.
  if (!path.isEmpty()) startReplay(path);
}

namespace {
// Files of at least this size (64 MiB) have their index read in a worker thread.
qint64 g_backgroundIndexFrom = 64LL << 20;
}

// A value of 0 sends every file through the worker; a very large value keeps all reading
// synchronous.
void SessionControl::setBackgroundIndexFrom(qint64 bytes) { g_backgroundIndexFrom = bytes; }

bool SessionControl::startReplay(const QString& path) {
  // A running replay and any index read in progress end before the new file is opened.
  if (m_replaying) stopReplay();
  cancelIndexing();
  // Here the return value says whether the replay began; further down, true only means that the
  // worker started.
  if (QFileInfo(path).size() < g_backgroundIndexFrom) {
    auto reader = std::make_unique<orv::SessionReader>();
    std::string error;
    const bool ok = reader->open(orv::filePath(path), &error);
    return beginReplay(path, std::move(reader), ok, QString::fromStdString(error));
  }
  // A large file: the index is read in a worker, so the window stays live; the replay bar shows
  // how far it got and its stop button cancels.
  m_indexPath = path;
  // The flags live in shared pointers that the worker's lambda copies, so they stay valid even
  // after a new start replaces these members.
  m_indexCancel = std::make_shared<std::atomic<bool>>(false);
  m_indexDone = std::make_shared<std::atomic<uint64_t>>(0);
  m_indexSize = std::make_shared<std::atomic<uint64_t>>(0);
  auto cancel = m_indexCancel;
  auto done = m_indexDone;
  auto size = m_indexSize;
  QPointer<SessionControl> self(this);
  m_indexThread = QThread::create([self, path, cancel, done, size] {
    auto reader = std::make_unique<orv::SessionReader>();
    // The reader reports its progress here and stops early once this returns false after a cancel.
    reader->setProgress([cancel, done, size](uint64_t at, uint64_t total) {
      done->store(at);
      size->store(total);
      return !cancel->load();
    });
    std::string error;
    const bool ok = reader->open(orv::filePath(path), &error);
    reader->setProgress(nullptr);
    // A cancelled read ends inside the worker, and the reader is freed with its unique_ptr while
    // cancelIndexing waits on this thread.
    if (cancel->load()) return;
    // The reader crosses to the GUI thread as a raw pointer and is owned by a unique_ptr again
    // there, so it is freed even if this object is gone.
    auto* raw = reader.release();
    const QString why = QString::fromStdString(error);
    // Posting to the application object runs beginReplay on the GUI thread; the QPointer self
    // becomes null if this object was destroyed first.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, path, raw, ok, why, cancel] {
      std::unique_ptr<orv::SessionReader> r(raw);
      if (self && !cancel->load()) self->beginReplay(path, std::move(r), ok, why);
    });
  });
  m_indexThread->start();
  // Play and seek stay disabled until beginReplay enables them again; the stop button stays live
  // so it can cancel.
  if (pnl_replay) {
    btn_replay_play->setEnabled(false);
    sld_replay_pos->setEnabled(false);
    pnl_replay->show();
  }
  m_indexTimer.start();
  showIndexProgress();
  return true;
}

void SessionControl::showIndexProgress() {
  if (!lbl_replay_file) return;
  const uint64_t size = m_indexSize ? m_indexSize->load() : 0;
  // Gives the percent of the file indexed: 32 MiB of 128 MiB gives 25. A size of 0, before the
  // first report, shows 0.
  const int percent = size ? int(100 * (m_indexDone->load()) / size) : 0;
  lbl_replay_file->setText(QStringLiteral("正在读取会话索引：%1  %2%")
                               .arg(QFileInfo(m_indexPath).fileName())
                               .arg(percent));
}

// Sets the cancel flag, then joins and deletes the worker; the bar stays visible only when a
// replay is already running.
void SessionControl::cancelIndexing() {
  if (!m_indexThread) return;
  m_indexCancel->store(true);
  m_indexThread->wait();
  delete std::exchange(m_indexThread, nullptr);
  m_indexTimer.stop();
  if (pnl_replay && !m_replaying) pnl_replay->hide();
  AddLog(QStringLiteral("已取消读取会话：%1").arg(QFileInfo(m_indexPath).fileName()));
}

bool SessionControl::beginReplay(const QString& path, std::unique_ptr<orv::SessionReader> reader,
                                 bool ok, const QString& error) {
  // Reached from the worker's posted call, when the thread's function has returned or is
  // returning, so the wait is short and the thread object can be deleted.
  if (m_indexThread) {
    m_indexThread->wait();
    delete std::exchange(m_indexThread, nullptr);
    m_indexTimer.stop();
  }
  if (pnl_replay) {
    btn_replay_play->setEnabled(true);
    sld_replay_pos->setEnabled(true);
    // The bar shown during indexing is hidden again; it reappears below only if the replay starts.
    if (!m_replaying) pnl_replay->hide();
  }
  // A file that failed to open reports the reader's error and starts no replay.
  if (!ok) {
    showMessage(&m_window, MessageKind::Error, QStringLiteral("无法回放“%1”：%2").arg(path, error));
    return false;
  }
  m_reader = std::move(reader);
  // The port is closed while replaying: nothing but the recording reaches the receive path.
  // A live link is not closed behind the user's back: they are asked, and may have it back
  // when the replay ends.
  m_reopenPort.clear();
  if (m_link.isOpen()) {
    const QString port = m_link.portName();
    const QString baud = QString::number(m_link.baud());
    const int answer =
        askQuestion(&m_window,
                    QStringLiteral("回放会话时串口必须关闭。\n关闭串口%1并回放“%2”吗？")
                        .arg(port, QFileInfo(path).fileName()),
                    {QStringLiteral("关闭串口并回放"), QStringLiteral("取消")}, 1);
    // Cancel is the default (index 1); the file is closed and the link is left as it was.
    if (answer != 0) {
      m_reader->close();
      return false;
    }
    m_link.close();
    // If the port is still open after close, the replay is abandoned, so live bytes never mix with
    // recorded ones.
    if (m_link.isOpen()) {
      m_reader->close();
      return false;
    }
    // Remembered so the stop button can offer to reopen this port.
    m_reopenPort = port;
    m_reopenBaud = baud;
    AddLog(QStringLiteral("串口%1已关闭，开始回放会话").arg(port));
  }
  m_replaying = true;
  m_replayPath = path;
  // The link is told about the replay, and the receive path is reset, so no half-parsed live frame
  // joins the first recorded bytes.
  m_link.beginReplay();
  m_receive.reset();
  m_next = 0;
  m_posUs = 0;
  if (pnl_replay) {
    lbl_replay_file->setText(QFileInfo(path).fileName());
    pnl_replay->show();
  }
  AddLog(QStringLiteral("回放会话：%1（%2，%3 块）")
             .arg(QFileInfo(path).fileName(), clockText(durationUs()))
             .arg(m_reader->blocks().size()));
  // A damaged file still plays: the reader keeps the blocks before the damage, and the count shown
  // is the count of those blocks.
  if (!m_reader->damage().empty()) {
    const QString damage = QString::fromStdString(m_reader->damage());
    AddLog(QStringLiteral("会话文件损坏：%1，只回放损坏处之前的数据").arg(damage));
    showMessage(&m_window, MessageKind::Warning,
                QStringLiteral("会话文件“%1”已损坏：%2。\n只回放损坏处之前的 %3 块数据。")
                    .arg(QFileInfo(path).fileName(), damage)
                    .arg(m_reader->blocks().size()));
  }
  emit replayStarted();
  // Playback starts at once, from position 0.
  setPlaying(true);
  return true;
}

void SessionControl::stopReplay() {
  // Stopping also cancels a pending index read, so this works while a large file is still being
  // opened.
  cancelIndexing();
  if (!m_replaying) return;
  m_replayTimer.stop();
  m_playing = false;
  m_replaying = false;
  m_reader->close();
  m_link.endReplay();
  if (pnl_replay) pnl_replay->hide();
  AddLog(QStringLiteral("会话回放已结束"));
  emit replayEnded();
}

void SessionControl::setPlaying(bool on) {
  if (!m_replaying) return;
  // Pressing play at the end restarts from the beginning.
  if (on && atEnd()) seek(0);  // play at the end starts over
  m_playing = on;
  // The wall clock restarts, so time spent paused is not replayed as a jump.
  m_wall.restart();
  if (on) {
    // An interval of 0 at Fastest runs a tick on each event-loop turn, and each tick is bounded by
    // kFastestBudgetMs.
    m_replayTimer.setInterval(m_speed == Fastest ? 0 : kReplayTickMs);
    m_replayTimer.start();
  } else {
    m_replayTimer.stop();
  }
  updateReplayBar();
}

void SessionControl::setSpeed(Speed s) {
  m_speed = s;
  if (cbb_replay_speed && cbb_replay_speed->currentIndex() != int(s)) {
    const QSignalBlocker block(cbb_replay_speed);
    cbb_replay_speed->setCurrentIndex(int(s));
  }
  // Restarting the wall clock keeps time that has already passed from being multiplied by the new
  // factor.
  m_wall.restart();
  if (m_replayTimer.isActive()) m_replayTimer.setInterval(s == Fastest ? 0 : kReplayTickMs);
}

void SessionControl::seek(uint64_t timeUs) {
  if (!m_replaying) return;
  timeUs = qMin(timeUs, durationUs());
  // The receive path is reset because bytes from the new position cannot continue a frame begun
  // before the jump; blockAt picks the first block to feed from there.
  m_receive.reset();
  m_next = m_reader->blockAt(timeUs);
  m_posUs = timeUs;
  m_wall.restart();
  updateReplayBar();
}

void SessionControl::replayTick() {
  if (!m_playing) return;
  if (m_speed == Fastest) {
    // Fastest ignores the clock and feeds as many blocks as 30 ms allow; the position follows the
    // last block fed.
    feedUntil(std::numeric_limits<uint64_t>::max(), kFastestBudgetMs);
  } else {
    // Real microseconds since the last tick, times the factor: a 10 ms tick at 4× moves the
    // position by 40 000 µs.
    const uint64_t elapsed = uint64_t(m_wall.nsecsElapsed() / 1000) * kSpeedFactor[m_speed];
    m_wall.restart();
    m_posUs = qMin(m_posUs + elapsed, durationUs());
    feedUntil(m_posUs, 0);
  }
  finishIfAtEnd();
  updateReplayBar();
}

// Feeds every remaining block in one call, with no time budget.
void SessionControl::replayToEnd() {
  feedUntil(std::numeric_limits<uint64_t>::max(), 0);
  finishIfAtEnd();
  updateReplayBar();
}

void SessionControl::feedUntil(uint64_t untilUs, int budgetMs) {
  QElapsedTimer spent;
  spent.start();
  const auto& blocks = m_reader->blocks();
  // Blocks are fed in order until one lies after untilUs; m_next is left at the first block not
  // yet fed, so the next call continues from there.
  while (m_next < blocks.size() && blocks[m_next].timeUs <= untilUs) {
    if (budgetMs > 0 && spent.elapsed() >= budgetMs) break;
    const auto& b = blocks[m_next];
    // Only received blocks reach the receive path; sent blocks are passed over but still advance
    // m_next.
    if (b.dir == orv::session::Received) {
      if (!m_reader->read(m_next, &m_block)) {
        AddLog(QStringLiteral("读取会话文件出错，回放停止"));
        // Moving m_next past the last block ends all further feeding.
        m_next = blocks.size();
        break;
      }
      m_receive.feed(
          QByteArray(reinterpret_cast<const char*>(m_block.data()), qsizetype(m_block.size())),
          Origin::Replay, int64_t(m_reader->info().startUs + b.timeUs));
    }
    // Only the clockless calls move the position here; in the timed modes replayTick has already
    // set it.
    if (untilUs == std::numeric_limits<uint64_t>::max()) m_posUs = b.timeUs;
    ++m_next;
  }
}

void SessionControl::finishIfAtEnd() {
  // Stops the timer and pins the position to the duration, so the bar shows the end; the replay
  // stays open, paused, rather than ending.
  if (!atEnd() || !m_playing) return;
  m_playing = false;
  m_replayTimer.stop();
  m_posUs = durationUs();
  AddLog(QStringLiteral("会话回放到达结尾"));
}
