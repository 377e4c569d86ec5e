#include "ToolArgs.h"

namespace tool {

ArgReader::ArgReader(QStringList args) : m_args(std::move(args)) {}

bool ArgReader::next() {
  if (m_i + 1 >= m_args.size()) return false;
  m_at = ++m_i;
  m_name = m_args[m_at];
  m_inline.reset();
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
  if (m_i + 1 >= m_args.size()) return false;
  *out = m_args[++m_i];
  return true;
}

}  // namespace tool
