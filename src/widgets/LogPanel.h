#pragma once
#include <QPlainTextEdit>
#include <QString>

/// The main window's log: plain lines, newest at the bottom. A line equal to the one before it
/// is not added again; the last line shows how often it came instead ("… (×3)"), so a message
/// repeated on every timer tick costs one line. Only the most recent kMaxLines lines are kept.
class LogPanel : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr int kMaxLines = 5000;
  explicit LogPanel(QWidget* parent = nullptr);
  void addLine(const QString& text);
  /// The text of a line that came `count` times in a row.
  static QString repeatedLine(const QString& text, int count);

 private:
  QString m_last;
  int m_repeats = 0;
};
