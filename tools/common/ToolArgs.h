#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tool {

/// Walks a command line of options and operands. An option's value is the next argument
/// ("--baud 9600") or what follows the first '=' of a long option ("--baud=9600").
class ArgReader {
 public:
  /// args as the application got them: the first, the program, is skipped.
  explicit ArgReader(QStringList args);

  /// Moves to the next argument; false after the last.
  bool next();
  /// The argument, without its "=value" when a long option carries one.
  const QString& name() const { return m_name; }
  /// The argument as given, for messages.
  const QString& given() const { return m_args[m_at]; }
  /// Whether the argument carried "=value" (an option that takes none is then unknown).
  bool hasInlineValue() const { return m_inline.has_value(); }
  /// The option's value: the inline one, else the next argument, which is then used up.
  /// False when the command line ends first.
  bool value(QString* out);

 private:
  QStringList m_args;
  int m_i = 0;   // the last argument taken
  int m_at = 0;  // the current one
  QString m_name;
  std::optional<QString> m_inline;
};

/// What a tool does with an option every tool knows.
enum class Common { NotOne, Taken, Exit, Bad };
/// Handles the options every tool shares: -h/--help prints help, --version prints
/// versionLine (both mean: exit now with status 0), --baud reads a rate into *baud. A missing or
/// bad value gives Bad with the usage line in *problem.
Common commonOption(ArgReader& r, const char* help, const QString& versionLine, int* baud,
                    QString* problem);

}  // namespace tool
