#pragma once
#include <QLabel>

/// A label whose text keeps its carriage returns (as the status texts are defined) while it
/// shows each one as a line break.
class StatusLabel : public QLabel {
 public:
  explicit StatusLabel(const QString& text = QString(), QWidget* parent = nullptr)
      : QLabel(parent) {
    setText(text);
  }
  QString text() const { return m_raw; }
  void setText(const QString& text) {
    if (text == m_raw) return;
    m_raw = text;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QLabel::setText(shown);
  }

 private:
  QString m_raw;
};
