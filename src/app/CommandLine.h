#pragma once
#include <QString>
#include <QStringList>

/// What the command line asks for before any window exists.
enum class InfoRequest { None, Help, Version };

/// Looks for --help/-h and --version/-v in the raw arguments (Qt's own options still among
/// them; an option's value is never taken for one). Needs no application object, so both answer
/// without a display.
InfoRequest infoRequest(const QStringList& rawArgs);

/// The text of `orvgs --help`: the program's options, then the Qt options it honours.
QString commandLineHelp();

/// The text of `orvgs --version`.
QString versionLine();

/// Checks the arguments that Qt left (its own options already taken out). Returns the session
/// file given without --replay (as a desktop's "open with" passes it), or an empty string; an
/// unknown option or a second file sets problem to one line.
QString sessionFileArgument(const QStringList& args, QString* problem);

/// How the program was started: "-fast" and the optional port to open at once.
struct StartOptions {
  bool fast = false;
  QString port;    // fills the port box and opens the link after the settings are read
  QString baud;    // fills the baud box (with port)
  QString replay;  // a session file to replay at start
  static StartOptions fromArguments(const QStringList& args);
};
