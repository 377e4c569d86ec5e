#include "LogPanel.h"

#include <QTextBlock>
#include <QTextCursor>

LogPanel::LogPanel(QWidget* parent) : QPlainTextEdit(parent) { setMaximumBlockCount(kMaxLines); }

QString LogPanel::repeatedLine(const QString& text, int count) {
  return count > 1 ? QStringLiteral("%1 (×%2)").arg(text).arg(count) : text;
}

void LogPanel::addLine(const QString& text) {
  // The count goes on only while the last line is still the one this panel wrote (the panel
  // may have been cleared in between).
  const QString lastShown = document()->lastBlock().text();
  if (m_repeats > 0 && text == m_last && lastShown == repeatedLine(m_last, m_repeats)) {
    ++m_repeats;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    c.insertText(repeatedLine(m_last, m_repeats));
    return;
  }
  m_last = text;
  m_repeats = 1;
  appendPlainText(text);
}
