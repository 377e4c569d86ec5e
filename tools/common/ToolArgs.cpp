/*
 * Reads a tool's command line one argument at a time and handles the options every tool shares. A
 * long option may carry its value after '='; other options take theirs from the next argument.
 * commonOption runs on the reader's current argument, right after next().
 */
#include "ToolArgs.h"

#include <cstdio>

#include "ToolText.h"

namespace tool {

ArgReader::ArgReader(QStringList args) : m_args(std::move(args)) {}

bool ArgReader::next() {
  // m_i starts at 0, the program name, so the first call moves to index 1.
  if (m_i + 1 >= m_args.size()) return false;
  m_at = ++m_i;
  m_name = m_args[m_at];
  m_inline.reset();
  // Only "--" arguments are split, at the first '=': "--expect-board=a=b" gives the name
  // "--expect-board" and the value "a=b".
  if (m_name.startsWith(QLatin1String("--")) && m_name.contains(QLatin1Char('='))) {
    m_inline = m_name.mid(m_name.indexOf(QLatin1Char('=')) + 1);
    m_name.truncate(m_name.indexOf(QLatin1Char('=')));
  }
  return true;
}

bool ArgReader::value(QString* out) {
  if (m_inline) {
    *out = *m_inline;
    return true;
  }
  // The next argument is used up by moving m_i, so next() skips it. m_at stays put, so given()
  // still shows the option.
  if (m_i + 1 >= m_args.size()) return false;
  *out = m_args[++m_i];
  return true;
}

Common commonOption(ArgReader& r, const char* help, const QString& versionLine, int* baud,
                    QString* problem) {
  const QString& arg = r.name();
  if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
    std::fputs(help, stdout);
    return Common::Exit;
  }
  if (arg == QLatin1String("--version")) {
    std::printf("%s\n", versionLine.toUtf8().constData());
    return Common::Exit;
  }
  if (arg != QLatin1String("--baud")) return Common::NotOne;
  QString v;
  long long b = 0;
  if (!r.value(&v)) {
    *problem = QStringLiteral("--baud needs a rate");
    return Common::Bad;
  }
  // The range 1 to 0x7FFFFFFF keeps the int conversion below exact.
  if (!parseInt(v, 1, 0x7FFFFFFF, &b)) {
    *problem = QStringLiteral("bad baud rate '%1'").arg(v);
    return Common::Bad;
  }
  *baud = int(b);
  return Common::Taken;
}

}  // namespace tool
