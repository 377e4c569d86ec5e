#pragma once
#include <QByteArray>
#include <QString>

namespace orv {

/// The one pair of conversions between the program's text and the 8-bit text of the serial
/// line, the terminal views and the CSV files (the system's ANSI code page on Windows, the
/// locale's character set elsewhere).
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
QString fromAnsi(const char* data, qsizetype n);

}  // namespace orv
