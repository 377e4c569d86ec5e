/*
 * Reads one argument list in three separate ways. infoRequest scans the raw list, with Qt's
 * options still in it, for a help or version request. sessionFileArgument checks what Qt left and
 * picks out a lone session file. StartOptions::fromArguments pulls out -fast, --port, --baud and
 * --replay. The two tables of value-taking options let the first two functions step over option
 * values, so that a value such as a page caption is never read as a flag or a file.
 */
#include "CommandLine.h"

#include "OrvVersion.h"

namespace {

// Options of the program that take the next argument as their value.
const QStringList kValueOptions = {
    "--port", "--baud", "--replay", "--quit-after", "--screenshot-tour", "--page"};
// Qt's own options that take a value (QGuiApplication, QApplication and the xcb platform).
const QStringList kQtValueOptions = {"-platform",
                                     "-platformpluginpath",
                                     "-platformtheme",
                                     "-plugin",
                                     "-qwindowgeometry",
                                     "-geometry",
                                     "-qwindowtitle",
                                     "-title",
                                     "-qwindowicon",
                                     "-icon",
                                     "-display",
                                     "-style",
                                     "-stylesheet",
                                     "-session",
                                     "-name",
                                     "-qmljsdebugger"};

// True only when the whole string parses as a 64-bit integer: "1500" passes, "1.5", "1500ms" and
// "" do not. It decides whether the tour's optional second value is consumed.
bool isNumber(const QString& s) {
  bool ok = false;
  s.toLongLong(&ok);
  return ok;
}

}  // namespace

// Index 0 is the program name and is skipped. The first help or version flag found wins, so "-v
// -h" gives Version, while "--page -h" gives None because -h is taken as the page caption.
InfoRequest infoRequest(const QStringList& rawArgs) {
  for (int i = 1; i < rawArgs.size(); ++i) {
    const QString& a = rawArgs[i];
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) return InfoRequest::Help;
    if (a == QLatin1String("--version") || a == QLatin1String("-v")) return InfoRequest::Version;
    // The value is skipped even when the option comes last; i then passes the end and the loop
    // stops.
    if (kValueOptions.contains(a) || kQtValueOptions.contains(a)) ++i;
  }
  return InfoRequest::None;
}

// ORVGS_VERSION is joined to the literals at compile time, so it has to expand to a string
// literal.
QString versionLine() { return QStringLiteral("orvgs " ORVGS_VERSION "\n"); }

QString commandLineHelp() {
  return QStringLiteral(
      "Usage: orvgs [-fast] [options] [SESSION.orvs]\n"
      "\n"
      "ORVEX地面站v4 " ORVGS_VERSION
      ": ground station of the ORVEX flight controller and serial workbench.\n"
      "\n"
      "Options:\n"
      "  -fast                  (first argument only) skip the splash window and the\n"
      "                         window shadow\n"
      "  --port DEV             put DEV into the port box and open the link at start\n"
      "  --baud N               with --port: the baud rate (default: the saved one)\n"
      "  --replay FILE          replay a recorded session file at start\n"
      "  SESSION.orvs           a session file without --replay is replayed the same way\n"
      "  --screenshot-tour DIR [MS]\n"
      "                         show every tab in turn, take a picture of each into DIR\n"
      "                         (MS milliseconds apart, default 1500), then quit\n"
      "  --page CAPTION         show the page with this tab caption at start\n"
      "  --quit-after MS        close the window (saving its settings as usual) after MS\n"
      "                         milliseconds\n"
      "  -h, --help             show this text\n"
      "  -v, --version          show the version\n"
      "\n"
      "Qt options (taken by Qt before the program reads the rest):\n"
      "  -platform NAME[:OPTIONS]\n"
      "                         the window system plugin: xcb, wayland, offscreen, vnc, ...\n"
      "                         (the same as QT_QPA_PLATFORM)\n"
      "  -platformpluginpath PATH\n"
      "                         where to look for the platform plugins\n"
      "  -platformtheme NAME    the platform theme\n"
      "  -plugin NAME           load an extra plugin (input devices)\n"
      "  -display DISPLAY       the X display (xcb)\n"
      "  -qwindowgeometry GEOMETRY\n"
      "                         the main window's geometry, as X11's -geometry\n"
      "  -qwindowtitle TITLE    the main window's title\n"
      "  -qwindowicon FILE      the main window's icon\n"
      "  -style STYLE           the widget style: Fusion, Windows, ...\n"
      "  -stylesheet FILE       a Qt style sheet for the whole program\n"
      "  -reverse               lay the window out right to left\n"
      "\n"
      "Environment:\n"
      "  ORVGS_DOCUMENTS        parent folder of the data folder ORV_TC/ (default: the\n"
      "                         documents folder)\n"
      "  QT_QPA_PLATFORM        the window system plugin, as -platform\n"
      "\n"
      "Settings, recorded sessions and CSV files live in ORV_TC/ under the documents folder.\n"
      "Exit status: 0 closed normally, 1 no display or another copy runs, 2 bad arguments.\n");
}

// Example: "orvgs --port COM3 a.orvs" returns "a.orvs", and "orvgs --screenshot-tour out 800
// b.orvs" consumes "out" and "800" and returns "b.orvs". An empty result means either no file or
// an error, so callers tell them apart by problem, which is written only on error.
QString sessionFileArgument(const QStringList& args, QString* problem) {
  QString file;
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Only the first argument means -fast; elsewhere it is accepted and means nothing.
    if (a == QLatin1String("-fast")) continue;
    if (kValueOptions.contains(a)) {
      ++i;  // a missing value is left to the option's own reading, as before
      // The tour's settle time is optional.
      if (a == QLatin1String("--screenshot-tour") && i + 1 < args.size() && isNumber(args[i + 1]))
        ++i;
      continue;
    }
    // A lone "-" is not treated as an option and falls through as a file name.
    if (a.startsWith('-') && a.size() > 1) {
      *problem = QStringLiteral("unknown option '%1'").arg(a);
      return QString();
    }
    if (!file.isEmpty()) {
      *problem = QStringLiteral("more than one session file given ('%1', '%2')").arg(file, a);
      return QString();
    }
    file = a;
  }
  return file;
}

// The loop stops one short of the end, so an option left without a value is ignored. A repeated
// option keeps its last value, e.g. "--port A --port B" gives port B.
StartOptions StartOptions::fromArguments(const QStringList& args) {
  StartOptions o;
  // Only the first argument, compared exactly, means "-fast".
  o.fast = args.size() > 1 && args[1] == QLatin1String("-fast");
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--port"))
      o.port = args[++i];
    else if (args[i] == QLatin1String("--baud"))
      o.baud = args[++i];
    else if (args[i] == QLatin1String("--replay"))
      o.replay = args[++i];
  }
  return o;
}
