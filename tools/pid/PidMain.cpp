// orvgs-pid: reads, writes and compares the flight controller's eighteen PID rows with the
// settings page's own read request, upload worker and file format.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <set>

#include "OrvVersion.h"
#include "PidSetFile.h"
#include "PidUpload.h"
#include "ToolArgs.h"
#include "ToolLink.h"
#include "ToolText.h"
#include "UplinkSend.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitInterrupted = 130;
// 1500 ms for all six answers to a single request; readTimedOut decides whether to ask again.
constexpr int kReadWaitMs = 1500;  // for the six answers to one read request
// The total number of read requests, the first one included, before the run gives up with "no
// answer".
constexpr int kReadRequests = 3;

const char kHelp[] = R"(Usage: orvgs-pid read  --port DEVICE [--baud RATE] [--out FILE]
       orvgs-pid write --port DEVICE [--baud RATE] [--rows LIST] FILE
       orvgs-pid diff  --port DEVICE [--baud RATE] FILE

Reads, writes and compares the flight controller's eighteen PID rows as the ground
station's settings page does (the read request and its six answers; each written frame
acknowledged, up to five sendings). FILE is a PID set file as the page's "保存到文件"
writes it: a header line, then one row a line, tab-separated: row, name, P, I, D.

Commands:
  read                 print the board's rows as a PID set file (or save them with --out)
  write                write the file's rows; before the write the board's current rows
                       are read back and saved as a dated backup in the data folder
                       (ORV_TC/pid-backups in the documents folder)
  diff                 print only the rows in which the board differs from the file

Options:
  --port DEVICE        the flight controller's serial port
  --baud RATE          the line rate in baud (default 115200)
  --out FILE           read: save the rows to FILE instead of printing them
  --rows LIST          write: only these rows, as "1-6,13"; the other rows of the frames
                       that carry them are written back with the values just read
  -h, --help           show this text
  --version            show the version

Exit status: 0 done (diff: no row differs), 1 failed with the reason in one line (a bad
file, no answer to the read request, rows not acknowledged, all named; diff: some row
differs), 2 bad usage (diff: also a failure, as for diff(1)), 3 no such device,
130 interrupted.
)";

struct Options {
  QString command;
  QString port;
  int baud = 115200;
  QString out;
  QString file;
  // Row numbers here run 1 to 18, as the user writes them, while PidSet rows are indexed 0 to 17.
  std::set<int> rows;  // empty: all
};

int usage(const QString& message) {
  tool::err(QStringLiteral("orvgs-pid: %1 (try --help)").arg(message));
  return kExitUsage;
}

// Each comma item is either one row or a range a-b, where b may not be below a. For example
// "1-6,13" gives {1,2,3,4,5,6,13}, while "7-2" fails because the second bound must be at least 7,
// and "0-3" fails because rows start at 1. Duplicate rows simply merge in the set. On a false
// return the set may already hold items taken from before the bad one.
bool parseRows(const QString& text, std::set<int>* rows) {
  for (const QString& item : text.split(QLatin1Char(','))) {
    const QStringList ends = item.split(QLatin1Char('-'));
    long long a = 0, b = 0;
    if (ends.size() == 1 && tool::parseInt(ends[0], 1, orv::kPidRows, &a)) {
      rows->insert(int(a));
    } else if (ends.size() == 2 && tool::parseInt(ends[0], 1, orv::kPidRows, &a) &&
               tool::parseInt(ends[1], a, orv::kPidRows, &b)) {
      for (long long r = a; r <= b; ++r) rows->insert(int(r));
    } else {
      return false;
    }
  }
  return !rows->empty();
}

// Packs consecutive runs of an ascending list into ranges, so {1,2,3,4,5,6,13} becomes "1-6,13".
// The callers pass either a std::set's order or rows collected in rising order.
QString rowList(const std::vector<int>& rows) {
  QStringList parts;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    parts << (j == i ? QString::number(rows[i])
                     : QStringLiteral("%1-%2").arg(rows[i]).arg(rows[j]));
    i = j + 1;
  }
  return parts.join(QLatin1Char(','));
}

/// One run of a command against the board; ends with QCoreApplication::exit(status).
class PidRun : public QObject {
 public:
  // m_o refers to main's Options, which outlives the run. The link's log callback only appends its
  // lines to m_log.
  PidRun(const Options& o, const PidSet& file)
      : m_o(o), m_file(file), m_link([this](const QString& l) { m_log << l; }) {
    connect(&m_link, &ToolLink::pidFrameRead, this,
            [this](int n, const std::array<int16_t, 9>& v) { frameRead(n, v); });
    m_readTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this, &PidRun::readTimedOut);
  }

  // A missing device exits 3 for every command, while any other open failure counts as a failure
  // of the command.
  void start() {
    QString why;
    switch (m_link.open(m_o.port, m_o.baud, &why)) {
      case ToolLink::Open::NoDevice:
        return finish(kExitNoDevice, m_o.port + QStringLiteral(": ") + why);
      case ToolLink::Open::Failed:
        return finish(failCode(), m_o.port + QStringLiteral(": ") + why);
      case ToolLink::Open::Ok:
        break;
    }
    requestRead();
  }

  // Stops the uploader first so no more frames go out, then reports "interrupted" through finish,
  // which ignores any later call.
  void interrupt() {
    if (m_uploader) m_uploader->stopAll();
    finish(kExitInterrupted, m_o.port + QStringLiteral(": interrupted"));
  }

 private:
  // diff reserves exit 1 for "rows differ", so its own failures exit 2, matching the help text.
  int failCode() const { return m_o.command == QLatin1String("diff") ? kExitUsage : kExitFailed; }

  // Clearing the mask means only frames that arrive while this request's timer runs can complete
  // the set.
  void requestRead() {
    m_framesRead = 0;
    ++m_requests;
    SendReadRequest(orv::kReadPidSet);
    m_readTimer.start(kReadWaitMs);
  }

  // Read frame n counts from 0 and carries rows 3n+1 to 3n+3; v holds their P, I, D in that order.
  // For example n = 4 fills rows 13, 14 and 15 from v[0..2], v[3..5] and v[6..8]. Names come from
  // the file format's defaults, not from the board. A repeated frame just overwrites its rows and
  // sets the same bit again.
  void frameRead(int n, const std::array<int16_t, 9>& v) {
    if (!m_readTimer.isActive()) return;  // not asked for (or an answer to an earlier request)
    for (int r = 0; r < 3; ++r) {
      PidSet::Row& row = m_board.rows[3 * n + r];
      row.name = PidSetFile::defaultName(3 * n + r + 1);
      for (int c = 0; c < 3; ++c) row.pid[c] = v[3 * r + c];
    }
    m_framesRead |= 1u << n;
    // Each frame sets its own bit; the board has been read only when all kPidFrames low bits are
    // set.
    if (m_framesRead != (1u << orv::kPidFrames) - 1) return;
    m_readTimer.stop();
    boardRead();
  }

  // A lost port ends the run at once, since asking again cannot help. Otherwise the request is
  // repeated until kReadRequests have been sent.
  void readTimedOut() {
    if (!m_link.lostReason().isEmpty())
      return finish(failCode(),
                    QStringLiteral("%1: port lost (%2)").arg(m_o.port, m_link.lostReason()));
    if (m_requests < kReadRequests) return requestRead();
    finish(failCode(), QStringLiteral("%1: no answer to the read request (%2 requests)")
                           .arg(m_o.port)
                           .arg(kReadRequests));
  }

  void boardRead() {
    // The rows read are stamped with this tool's version, so a printed, saved or backup file names
    // the program that wrote it.
    m_board.program = QStringLiteral(ORVGS_VERSION);
    if (m_o.command == QLatin1String("read")) return readDone();
    if (m_o.command == QLatin1String("diff")) return diffDone();
    writeStart();
  }

  void readDone() {
    if (m_o.out.isEmpty()) {
      std::fputs(PidSetFile::format(m_board).constData(), stdout);
      std::fflush(stdout);
      return finish(kExitOk, {});
    }
    // With --out, the saved file's path goes in the success line on stderr; without it, the rows
    // go to stdout as the file text.
    if (const PidFileError e = PidSetFile::save(m_o.out, m_board))
      return finish(kExitFailed, m_o.out + QStringLiteral(": ") + e.english());
    finish(kExitOk, QStringLiteral("%1: 18 rows saved to %2").arg(m_o.port, m_o.out));
  }

  // Only rows whose values differ are printed, with the file's name for the row, and the run exits
  // 1 if any row differs.
  void diffDone() {
    int differ = 0;
    for (int k = 0; k < orv::kPidRows; ++k) {
      if (m_file.sameValues(m_board, k)) continue;
      ++differ;
      const auto& f = m_file.rows[k].pid;
      const auto& b = m_board.rows[k].pid;
      tool::out(QStringLiteral("row %1 %2: file %3 %4 %5, board %6 %7 %8")
                    .arg(k + 1)
                    .arg(m_file.rows[k].name)
                    .arg(f[0])
                    .arg(f[1])
                    .arg(f[2])
                    .arg(b[0])
                    .arg(b[1])
                    .arg(b[2]));
    }
    finish(differ ? kExitFailed : kExitOk, {});
  }

  void writeStart() {
    // The backup is written before anything is sent; if it cannot be saved, the run stops with
    // nothing written to the board.
    const QString folder = GetSpecialFolderPath(CSIDL_PERSONAL) + QStringLiteral("/ORV_TC/");
    const QString backup = PidSetFile::backupPath(folder);
    if (const PidFileError e = PidSetFile::save(backup, m_board))
      return finish(kExitFailed, QStringLiteral("%1: no backup of the board's rows, nothing "
                                                "written: %2")
                                     .arg(m_o.port, e.english()));
    tool::err(QStringLiteral("%1: the board's rows were saved to %2").arg(m_o.port, backup));
    // The target starts as the rows just read, and only the chosen rows are taken from the file.
    // Frames that also carry unchosen rows therefore send the board's own values for those rows.
    m_target = m_board;
    for (int k = 0; k < orv::kPidRows; ++k)
      if (m_o.rows.empty() || m_o.rows.count(k + 1)) m_target.rows[k] = m_file.rows[k];
    m_uploader = new PidUploader(
        m_link.ack(), [this](int n) { return m_target.frameValues(n); }, this);
    connect(m_uploader, &PidUploader::frameStateChanged, this,
            [this](int n, PidFrameState state, const orv::PidFrameValues&) {
              if (state == PidFrameState::Pending || state == PidFrameState::Sending) return;
              m_states[n - 1] = state;
              // Once the last frame reaches a final state, the summary is deferred to the event
              // loop, so finish, which stops the uploader, does not run inside the uploader's own
              // signal.
              if (n == orv::kPidFrames) QTimer::singleShot(0, this, &PidRun::writeDone);
            });
    m_uploader->start();
  }

  void writeDone() {
    std::vector<int> failed;
    for (int k = 0; k < orv::kPidRows; ++k) {
      const bool chosen = m_o.rows.empty() || m_o.rows.count(k + 1);
      // A chosen row fails if the frame holding it (frame k / 3 counted from 0) was not
      // acknowledged. Rows that were not chosen but share a frame are not named.
      if (chosen && m_states[k / 3] != PidFrameState::Acked) failed.push_back(k + 1);
    }
    if (failed.empty())
      return finish(
          kExitOk,
          QStringLiteral("%1: %2 written and acknowledged")
              .arg(m_o.port, m_o.rows.empty() ? QStringLiteral("18 rows")
                                              : QStringLiteral("rows ") +
                                                    rowList({m_o.rows.begin(), m_o.rows.end()})));
    // A lost port explains the failure better than "no acknowledgement", so it is reported
    // whenever the link recorded one.
    QString why = m_link.lostReason().isEmpty()
                      ? QStringLiteral("no acknowledgement")
                      : QStringLiteral("port lost (%1)").arg(m_link.lostReason());
    finish(kExitFailed,
           QStringLiteral("%1: rows %2 not acknowledged (%3)").arg(m_o.port, rowList(failed), why));
  }

  void finish(int code, const QString& line) {
    // finish runs once: an interrupt after the result, or a timeout after an interrupt, changes
    // nothing.
    if (m_finished) return;
    m_finished = true;
    m_readTimer.stop();
    if (m_uploader) m_uploader->stopAll();
    if (!line.isEmpty()) {
      // Success lines go to stderr without the program prefix, so stdout carries only file text or
      // diff lines.
      if (code == kExitOk)
        tool::err(line);
      else
        tool::err(QStringLiteral("orvgs-pid: ") + line);
    }
    m_link.close();
    // This makes app.exec() in main return the code, and that code is the process exit status.
    QCoreApplication::exit(code);
  }

  const Options& m_o;
  PidSet m_file, m_board, m_target;
  ToolLink m_link;
  QStringList m_log;
  QTimer m_readTimer;
  PidUploader* m_uploader = nullptr;
  // One state per frame, recorded only once a frame leaves Pending and Sending.
  std::array<PidFrameState, orv::kPidFrames> m_states{};
  unsigned m_framesRead = 0;
  int m_requests = 0;
  bool m_finished = false;
};

// The return value is 0 when the run may go on; otherwise it is the usage exit code 2, with the
// message already printed. exitNow is set after --help or --version has printed its text. Options
// shared with the other tools, including --baud, go through commonOption first.
int parseArgs(const QStringList& args, Options* o, bool* exitNow) {
  *exitNow = false;
  for (tool::ArgReader r(args); r.next();) {
    const QString& arg = r.name();
    QString v;
    QString problem;
    const tool::Common common = tool::commonOption(
        r, kHelp, QStringLiteral("orvgs-pid %1").arg(QLatin1String(ORVGS_VERSION)), &o->baud,
        &problem);
    if (common == tool::Common::Exit) {
      *exitNow = true;
      return 0;
    }
    if (common == tool::Common::Bad) return usage(problem);
    if (common == tool::Common::Taken) continue;
    if (arg == QLatin1String("--port")) {
      if (!r.value(&v) || v.isEmpty()) return usage(QStringLiteral("--port needs a device"));
      o->port = v;
    } else if (arg == QLatin1String("--out")) {
      if (!r.value(&v) || v.isEmpty()) return usage(QStringLiteral("--out needs a file"));
      o->out = v;
    } else if (arg == QLatin1String("--rows")) {
      if (!r.value(&v)) return usage(QStringLiteral("--rows needs a list"));
      if (!parseRows(v, &o->rows))
        return usage(QStringLiteral("bad row list '%1' (rows 1 to 18, as \"1-6,13\")").arg(v));
    } else if (!arg.startsWith(QLatin1Char('-'))) {
      if (o->command.isEmpty()) {
        if (arg != QLatin1String("read") && arg != QLatin1String("write") &&
            arg != QLatin1String("diff"))
          return usage(QStringLiteral("unknown command '%1' (read, write or diff)").arg(arg));
        o->command = arg;
      } else if (o->file.isEmpty()) {
        o->file = arg;
      } else {
        return usage(QStringLiteral("more than one file given"));
      }
    } else {
      return usage(QStringLiteral("unknown option '%1'").arg(r.given()));
    }
  }
  // These checks run only after every argument has been read, so the options may come in any order
  // relative to the command.
  if (o->command.isEmpty()) return usage(QStringLiteral("no command given"));
  if (o->port.isEmpty()) return usage(QStringLiteral("no --port given"));
  const bool read = o->command == QLatin1String("read");
  if (read && !o->file.isEmpty()) return usage(QStringLiteral("read takes no file (use --out)"));
  if (!read && o->file.isEmpty()) return usage(o->command + QStringLiteral(" needs a file"));
  if (!read && !o->out.isEmpty()) return usage(QStringLiteral("--out applies only to read"));
  if (!o->rows.empty() && o->command != QLatin1String("write"))
    return usage(QStringLiteral("--rows applies only to write"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options o;
  bool exitNow = false;
  // Usage errors and --help or --version end the run before any file or port is touched.
  if (const int bad = parseArgs(app.arguments(), &o, &exitNow)) return bad;
  if (exitNow) return 0;
  PidSet file;
  if (!o.file.isEmpty()) {
    // A bad file is refused before the board is touched.
    if (const PidFileError e = PidSetFile::load(o.file, &file)) {
      tool::err(QStringLiteral("orvgs-pid: %1: %2").arg(o.file, e.english()));
      // A bad file counts as a usage failure for diff, exit 2, and as a plain failure for write,
      // exit 1.
      return o.command == QLatin1String("diff") ? kExitUsage : kExitFailed;
    }
  }
  PidRun run(o, file);
  // Ctrl-C goes to the run, which reports exit 130 through the event loop.
  tool::onInterrupt([&run] { run.interrupt(); });
  // Starting through the event loop means the link's and the timer's signals are delivered from
  // the start.
  QTimer::singleShot(0, &app, [&run] { run.start(); });
  return app.exec();
}
