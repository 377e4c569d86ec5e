// orvgs-flash: writes a firmware image through the boot loader with the firmware page's own
// handshake and upgrade worker, one board after another.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "BootFrames.h"
#include "BootHandshake.h"
#include "FirmwareImage.h"
#include "FirmwareUpload.h"
#include "OrvVersion.h"
#include "ToolArgs.h"
#include "ToolLink.h"
#include "ToolText.h"

namespace {

// These are the exit statuses listed in the help text; main combines the per-board values into
// one.
constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitInterrupted = 130;

const char kHelp[] = R"(Usage: orvgs-flash --port DEVICE [--port DEVICE ...] [options] IMAGE

Writes a firmware image to the flight controller through its boot loader, as the ground
station's firmware page does: handshake bursts until the boot loader answers, its hardware
and boot texts, then sync, erase and the image in acknowledged 1024-byte packets, each
sent up to six times. Several ports are flashed one after another.

Options:
  --port DEVICE        the serial port of a board; repeat it for several boards, or give a
                       pattern such as '/dev/serial/by-id/*' (quoted: expanded here, in
                       name order)
  --baud RATE          the line rate in baud (default 115200)
  --expect-board TEXT  refuse a board whose hardware text is not TEXT, before anything
                       is erased
  --dry-run            link, identify the board and check the image; erase nothing
  --json               one JSON object per event on standard output
  --verbose            also print the upgrade's log lines on standard error
  -h, --help           show this text
  --version            show the version

Output:
  Standard error gets the board's texts and a progress line (updated in place on a
  terminal, plain lines every 10 % otherwise). Each port ends with one summary line on
  standard output, "DEVICE: written ..." or "DEVICE: failed: REASON"; with --json it is a
  "result" event there instead (and the line goes to standard error). Events:
  {"event":"start","port":P,"bytes":N,"packets":K}   {"event":"linked","port":P}
  {"event":"board","port":P,"hardware":TEXT,"boot":TEXT}
  {"event":"progress","port":P,"packet":I,"packets":K,"bytes":B,"percent":X}
  {"event":"log","port":P,"text":LINE}
  {"event":"result","port":P,"status":"written"|"checked"|"failed"|"no-device"|
   "interrupted","reason":TEXT,"seconds":S}

Exit status: 0 every board written (or checked with --dry-run), 1 a board failed or
the image was refused (the reason in one line), 2 bad usage, 3 no such device (and no
other failure), 130 interrupted (Ctrl+C): the board being written is left in its boot
loader and takes a new image at the next run.
)";

// expectBoard stays null when the option is absent. An explicitly empty value is stored as "", so
// it is still checked, against an empty hardware text.
struct Options {
  QStringList ports;
  int baud = 115200;
  QString image;
  QString expectBoard;
  bool dryRun = false;
  bool json = false;
  bool verbose = false;
};

// Prints one error line and returns status 2, so callers can return its result directly.
int usage(const QString& message) {
  tool::err(QStringLiteral("orvgs-flash: %1 (try --help)").arg(message));
  return kExitUsage;
}

/// One board: open, handshake, identify, then the page's upgrade worker. Ends with done().
class FlashRun : public QObject {
  Q_OBJECT
 public:
  // m_link routes its log lines into log(). The connections only record whether the boot loader
  // answered and what it said; handshakeStep and identified act on them. m_o refers to the
  // caller's Options, which must outlive the run.
  FlashRun(const Options& o, const QByteArray& image, const QString& port)
      : m_o(o), m_image(image), m_port(port), m_link([this](const QString& l) { log(l); }) {
    m_total = int(orv::firmwarePacketCount(size_t(image.size())));
    m_timer.setInterval(BootHandshake::kBurstIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FlashRun::handshakeStep);
    connect(&m_link, &ToolLink::bootLinked, this, [this] { m_answered = true; });
    connect(&m_link, &ToolLink::boardText, this, [this](const QString& t) { m_board = t; });
    connect(&m_link, &ToolLink::bootText, this, [this](const QString& t) { m_bootText = t; });
  }

  void start() {
    // m_clock times the whole run for the "seconds" of the result event; m_writeClock starts only
    // when writing starts.
    m_clock.start();
    QString why;
    switch (m_link.open(m_port, m_o.baud, &why)) {
      case ToolLink::Open::NoDevice:
        return finish(kExitNoDevice, QStringLiteral("no-device"), why);
      case ToolLink::Open::Failed:
        return finish(kExitFailed, QStringLiteral("failed"), why);
      case ToolLink::Open::Ok:
        break;
    }
    if (m_o.json)
      tool::printJson(
          {{"event", "start"}, {"port", m_port}, {"bytes", m_image.size()}, {"packets", m_total}});
    // The handshake works on the link's boot channel; the timer then calls handshakeStep once per
    // burst interval.
    m_handshake = std::make_unique<BootHandshake>(m_link.boot());
    m_handshake->begin();
    m_timer.start();
  }

  /// Ctrl+C: stop at once; the board stays in its boot loader.
  void interrupt() {
    // m_finished makes a second interrupt, or one after the run has ended, do nothing.
    if (m_finished) return;
    m_timer.stop();
    if (m_uploader) m_uploader->stopAll();
    finish(kExitInterrupted, QStringLiteral("interrupted"),
           m_answered ? QStringLiteral("the board is left in its boot loader, run orvgs-flash "
                                       "again to write it")
                      : QStringLiteral("before the boot loader answered"));
  }

  int exitCode() const { return m_exit; }

 signals:
  void done();

 private:
  void log(const QString& line) {
    if (m_o.json) tool::printJson({{"event", "log"}, {"port", m_port}, {"text", line}});
    if (m_o.verbose) tool::err(m_port + QStringLiteral(": ") + line);
    // Log lines are only parsed once the uploader exists, that is, after identification.
    if (!m_uploader) return;
    // The worker reports in its log lines; these are the ones that tell how a run went.
    static const QString kPacketOk = QStringLiteral("帧发送成功！");
    if (line.startsWith(QStringLiteral("第")) && line.endsWith(kPacketOk)) {
      // The packet number sits between the one-character prefix and kPacketOk and counts from
      // zero. A line carrying 4 therefore means 5 packets done.
      m_packetsDone = line.mid(1, line.size() - 1 - kPacketOk.size()).toInt() + 1;
      showProgress();
    } else if (line == QStringLiteral("通信出错，请重试！【未收到应答】")) {
      m_cause = QStringLiteral("no answer to the erase command");
    } else if (line == QStringLiteral("应答出错，请重试！！！")) {
      m_cause = QStringLiteral("the boot loader refused the erase command (wrong answer)");
    } else if (line.startsWith(QStringLiteral("通信出错，请重试！【未收到校验"))) {
      m_packetCause = QStringLiteral("no answer");
    } else if (line.endsWith(QStringLiteral("帧校验失败！"))) {
      m_packetCause = QStringLiteral("refused: the answer's CRC did not match");
    } else if (line == QStringLiteral("【固件升级成功！！！】")) {
      m_written = true;
    }
  }

  void showProgress() {
    // The last packet may be partial, so bytes are capped at the image size. With 1024-byte
    // packets, a 2500-byte image and 3 packets done gives 3072, capped to 2500. Percent is
    // integer: 2 of 3 gives 66, and an image with no packets shows 100.
    const qint64 bytes =
        std::min<qint64>(qint64(m_packetsDone) * orv::BIN_PACK_SIZE, m_image.size());
    const int percent = m_total ? m_packetsDone * 100 / m_total : 100;
    if (m_o.json)
      tool::printJson({{"event", "progress"},
                       {"port", m_port},
                       {"packet", m_packetsDone},
                       {"packets", m_total},
                       {"bytes", bytes},
                       {"percent", percent}});
    // The rate is 0 until time has elapsed on the write clock, which avoids dividing by zero.
    const double s = m_writeClock.elapsed() / 1000.0;
    tool::progress(QStringLiteral("%1: %2 % (%3/%4 bytes, %5 KiB/s)")
                       .arg(m_port)
                       .arg(percent)
                       .arg(bytes)
                       .arg(m_image.size())
                       .arg(s > 0 ? double(bytes) / 1024.0 / s : 0.0, 0, 'f', 1),
                   percent);
  }

  void handshakeStep() {
    // Port loss is checked on every tick, before stepping the handshake.
    if (!m_link.isOpen()) {
      m_timer.stop();
      return finish(kExitFailed, QStringLiteral("failed"),
                    QStringLiteral("port lost (%1)").arg(m_link.lostReason()));
    }
    // step() returning false means the handshake is over, either answered or out of bursts;
    // m_answered tells which.
    if (m_handshake->step()) return;
    m_timer.stop();
    if (!m_answered)
      return finish(kExitFailed, QStringLiteral("failed"),
                    QStringLiteral("no answer from the boot loader (%1 handshake bursts)")
                        .arg(BootHandshake::kMaxBursts));
    identified();
  }

  void identified() {
    if (m_o.json) {
      tool::printJson({{"event", "linked"}, {"port", m_port}});
      tool::printJson(
          {{"event", "board"}, {"port", m_port}, {"hardware", m_board}, {"boot", m_bootText}});
    }
    tool::err(QStringLiteral("%1: board %2, boot loader %3")
                  .arg(m_port, m_board.isEmpty() ? QStringLiteral("(no hardware text)") : m_board,
                       m_bootText.isEmpty() ? QStringLiteral("(no boot text)") : m_bootText));
    // The board check comes before the uploader is created, so a wrong board is refused with
    // nothing erased.
    if (!m_o.expectBoard.isNull() && m_board != m_o.expectBoard)
      return finish(kExitFailed, QStringLiteral("failed"),
                    QStringLiteral("board answers \"%1\", not \"%2\"; nothing erased")
                        .arg(m_board, m_o.expectBoard));
    if (m_o.dryRun)
      return finish(kExitWritten, QStringLiteral("checked"),
                    QStringLiteral("linked and checked %1 bytes (%2 packets); nothing erased, "
                                   "the board stays in its boot loader")
                        .arg(m_image.size())
                        .arg(m_total));
    // The uploader is owned by this object through its Qt parent and talks on the link's
    // acknowledgement channel.
    m_uploader = new FirmwareUploader(m_link.ack(), this);
    connect(m_uploader, &FirmwareUploader::runEnded, this, &FlashRun::runEnded);
    m_writeClock.start();
    if (m_uploader->start(m_image) != FirmwareUploader::Start::Started)
      finish(kExitFailed, QStringLiteral("failed"), QStringLiteral("the link closed"));
  }

  void runEnded() {
    // Guards against a runEnded that arrives after an interrupt has already finished the run.
    if (m_finished) return;
    if (m_written) {
      const double s = m_writeClock.elapsed() / 1000.0;
      return finish(kExitWritten, QStringLiteral("written"),
                    QStringLiteral("%1 bytes (%2 packets) in %3 s, %4 KiB/s")
                        .arg(m_image.size())
                        .arg(m_total)
                        .arg(s, 0, 'f', 1)
                        .arg(s > 0 ? double(m_image.size()) / 1024.0 / s : 0.0, 0, 'f', 1));
    }
    QString reason;
    // Reasons are chosen in order: lost port, then erase cause, then packet cause, then a generic
    // stop at the last packet done.
    if (!m_link.lostReason().isEmpty())
      reason = QStringLiteral("port lost (%1) at packet %2 of %3")
                   .arg(m_link.lostReason())
                   .arg(m_packetsDone)
                   .arg(m_total);
    else if (!m_cause.isEmpty())
      reason = m_cause;
    else if (!m_packetCause.isEmpty())
      reason = QStringLiteral("packet %1 of %2 not acknowledged after %3 sendings (%4)")
                   .arg(m_packetsDone)
                   .arg(m_total)
                   .arg(kPacketSendings)
                   .arg(m_packetCause);
    else
      reason =
          QStringLiteral("the upgrade stopped at packet %1 of %2").arg(m_packetsDone).arg(m_total);
    finish(kExitFailed, QStringLiteral("failed"), reason);
  }

  void finish(int code, const QString& status, const QString& reason) {
    // Only the first call counts, so the summary line and done() are emitted once per board.
    if (m_finished) return;
    m_finished = true;
    m_exit = code;
    m_timer.stop();
    tool::endProgress();
    const bool good = status == QLatin1String("written") || status == QLatin1String("checked");
    // A JSON run puts the result event on standard output and the line on standard error.
    // Otherwise the line goes to standard error for an interrupt and to standard output for every
    // other outcome.
    const QString line = code == kExitInterrupted
                             ? QStringLiteral("%1: interrupted; %2").arg(m_port, reason)
                             : QStringLiteral("%1: %2: %3")
                                   .arg(m_port, good ? status : QStringLiteral("failed"), reason);
    if (m_o.json) {
      tool::printJson({{"event", "result"},
                       {"port", m_port},
                       {"status", status},
                       {"reason", reason},
                       {"seconds", m_clock.elapsed() / 1000.0}});
      tool::err(line);
    } else if (code == kExitInterrupted) {
      tool::err(line);
    } else {
      tool::out(line);
    }
    // The worker must be gone before the port closes.
    if (m_uploader) m_uploader->stopAll();
    m_link.close();
    // done() is emitted from the event loop rather than here, so whatever called finish(), for
    // example start() inside main's next(), returns before the next board begins.
    QTimer::singleShot(0, this, &FlashRun::done);
  }

  const Options& m_o;
  QByteArray m_image;
  QString m_port;
  ToolLink m_link;
  std::unique_ptr<BootHandshake> m_handshake;
  QTimer m_timer;
  FirmwareUploader* m_uploader = nullptr;
  QElapsedTimer m_clock, m_writeClock;
  QString m_board, m_bootText, m_cause, m_packetCause;
  int m_total = 0;
  int m_packetsDone = 0;
  bool m_answered = false;
  bool m_written = false;
  bool m_finished = false;
  // The run counts as failed until finish() records another code.
  int m_exit = kExitFailed;
};

// Returns 0 or status 2. exitNow is set when a common option such as --help or --version has
// already been answered. Baud parsing is left to tool::commonOption through &o->baud.
int parseArgs(const QStringList& args, Options* o, bool* exitNow) {
  *exitNow = false;
  for (tool::ArgReader r(args); r.next();) {
    const QString& arg = r.name();
    QString v;
    QString problem;
    const tool::Common common = tool::commonOption(
        r, kHelp, QStringLiteral("orvgs-flash %1").arg(QLatin1String(ORVGS_VERSION)), &o->baud,
        &problem);
    if (common == tool::Common::Exit) {
      *exitNow = true;
      return 0;
    }
    if (common == tool::Common::Bad) return usage(problem);
    if (common == tool::Common::Taken) continue;
    if (arg == QLatin1String("--port")) {
      if (!r.value(&v) || v.isEmpty()) return usage(QStringLiteral("--port needs a device"));
      o->ports << v;
    } else if (arg == QLatin1String("--expect-board")) {
      if (!r.value(&v)) return usage(QStringLiteral("--expect-board needs a text"));
      o->expectBoard = v.isNull() ? QStringLiteral("") : v;
    } else if (arg == QLatin1String("--dry-run") && !r.hasInlineValue()) {
      o->dryRun = true;
    } else if (arg == QLatin1String("--json") && !r.hasInlineValue()) {
      o->json = true;
    } else if (arg == QLatin1String("--verbose") && !r.hasInlineValue()) {
      o->verbose = true;
    } else if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
      if (!o->image.isEmpty()) return usage(QStringLiteral("more than one image given"));
      o->image = arg;
    } else {
      return usage(QStringLiteral("unknown option '%1'").arg(r.given()));
    }
  }
  // The image is checked before the ports, so with neither given the message names the image.
  if (o->image.isEmpty()) return usage(QStringLiteral("no image given"));
  if (o->ports.isEmpty()) return usage(QStringLiteral("no --port given"));
  return 0;
}

QString imageRefusal(const FirmwareImage& image, const QString& path) {
  switch (image.problem) {
    case FirmwareImage::Problem::None:
      return {};
    case FirmwareImage::Problem::NotAFile:
      return QStringLiteral("'%1' is not a regular file").arg(path);
    case FirmwareImage::Problem::Unreadable:
      return QStringLiteral("cannot read '%1': %2").arg(path, image.reason);
    case FirmwareImage::Problem::TooLarge:
      return QStringLiteral("'%1' is too large (%2 bytes; at most %3 bytes, %4 packets)")
          .arg(path)
          .arg(image.size)
          .arg(FirmwareImage::maxBytes())
          .arg(orv::kMaxFirmwarePackets);
    case FirmwareImage::Problem::Empty:
      return QStringLiteral("'%1' is empty").arg(path);
  }
  // Reached only for a problem value that none of the cases name.
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options o;
  bool exitNow = false;
  if (const int bad = parseArgs(app.arguments(), &o, &exitNow)) return bad;
  if (exitNow) return 0;

  // The image is read and checked once, before any port is opened, so a refused image exits with
  // status 1 without touching a board.
  const FirmwareImage image = FirmwareImage::read(o.image);
  if (const QString refusal = imageRefusal(image, o.image); !refusal.isEmpty()) {
    if (o.json) tool::printJson({{"event", "result"}, {"status", "failed"}, {"reason", refusal}});
    tool::err(QStringLiteral("orvgs-flash: ") + refusal);
    return kExitFailed;
  }

  // Patterns are expanded here, in name order as the help states.
  const QStringList ports = tool::expandPorts(o.ports);
  int index = 0;
  bool anyFailed = false, anyMissing = false, interrupted = false;
  QPointer<FlashRun> current;
  // Called once to start and again after each board's done(). It folds the previous exit code into
  // the flags and schedules that run's deletion. The final status ranks interrupted over failed
  // over missing over written: one board written and one missing gives 3.
  std::function<void()> next = [&] {
    if (current) {
      const int code = current->exitCode();
      anyFailed |= code == kExitFailed;
      anyMissing |= code == kExitNoDevice;
      interrupted |= code == kExitInterrupted;
      current->deleteLater();
    }
    if (interrupted || index >= ports.size()) {
      QCoreApplication::exit(interrupted  ? kExitInterrupted
                             : anyFailed  ? kExitFailed
                             : anyMissing ? kExitNoDevice
                                          : kExitWritten);
      return;
    }
    // Each run keeps its own copy of the image bytes but refers to the shared Options.
    current = new FlashRun(o, image.data, ports[index++]);
    QObject::connect(
        current.data(), &FlashRun::done, &app, [&] { next(); }, Qt::QueuedConnection);
    current->start();
  };
  // Only the current board is interrupted. Between runs the QPointer may be null, and next() then
  // sees interrupted set once that run reports.
  tool::onInterrupt([&] {
    if (current) current->interrupt();
  });
  // The first run starts from the event loop, because QCoreApplication::exit does nothing before
  // exec() is running.
  QTimer::singleShot(0, &app, [&] { next(); });
  return app.exec();
}

#include "FlashMain.moc"
