// What the command line asks for: --help and --version before any window, a session file given
// on its own (as a file manager passes it), and unknown options refused.
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "OrvVersion.h"

namespace {

QStringList argv(const QString& line) {
  return QStringList{"orvgs"} + line.split(' ', Qt::SkipEmptyParts);
}

TEST(CommandLine, HelpAndVersionAreFoundButNeverTakenFromAnOptionsValue) {
  const struct {
    const char* line;
    InfoRequest expected;
  } cases[] = {
      {"", InfoRequest::None},
      {"--help", InfoRequest::Help},
      {"-fast -h", InfoRequest::Help},
      {"-platform offscreen --version", InfoRequest::Version},
      {"-v --help", InfoRequest::Version},  // the first one asked for answers
      {"--port -h", InfoRequest::None},     // a device called "-h"
      {"-platform --version", InfoRequest::None},
      {"--replay s.orvs --quit-after 500", InfoRequest::None},
  };
  for (const auto& c : cases) EXPECT_EQ(infoRequest(argv(c.line)), c.expected) << c.line;
}

TEST(CommandLine, ASessionFileOnItsOwnIsReplayedAndUnknownOptionsAreRefused) {
  const struct {
    const char* line;
    const char* file;
    const char* problem;  // empty: accepted
  } cases[] = {
      {"-fast", "", ""},
      {"-fast /tmp/a.orvs", "/tmp/a.orvs", ""},
      {"--port /dev/ttyUSB0 --baud 921600 a.orvs", "a.orvs", ""},
      {"--quit-after 500 -fast", "", ""},  // a later -fast means nothing, but is no error
      {"--screenshot-tour /tmp/shots 800 a.orvs", "a.orvs", ""},
      {"--screenshot-tour /tmp/shots a.orvs", "a.orvs", ""},
      {"--replay a.orvs", "", ""},               // StartOptions takes it
      {"--page 数据波形 a.orvs", "a.orvs", ""},  // the caption is the option's value
      {"--bogus", "", "unknown option '--bogus'"},
      {"a.orvs b.orvs", "", "more than one session file given ('a.orvs', 'b.orvs')"},
  };
  for (const auto& c : cases) {
    QString problem;
    EXPECT_EQ(sessionFileArgument(argv(c.line), &problem), QString(c.file)) << c.line;
    EXPECT_EQ(problem, QString(c.problem)) << c.line;
  }
}

TEST(CommandLine, HelpNamesTheProgramsAndQtsOptionsAndTheVersion) {
  const QString help = commandLineHelp();
  for (const char* option :
       {"-fast", "--port", "--baud", "--replay", "--screenshot-tour", "--quit-after", "--page",
        "--help", "--version", "-platform", "-style"})
    EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
  EXPECT_TRUE(help.contains(ORVGS_VERSION));
  EXPECT_EQ(versionLine(), QStringLiteral("orvgs " ORVGS_VERSION "\n"));
}

}  // namespace
