/*
 * Builds file names stamped with a date and time, and swaps the extension of a path's file name.
 */
#include "DatedFileName.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace orv {

QString datedFileName(const QString& prefix, const QString& ext, const QString& shortDate,
                      const QString& longTime) {
  // The replacements act on these copies, so the arguments themselves are not modified.
  QString date = shortDate, time = longTime;
  return prefix + '(' + date.replace('/', '.') + '-' + time.replace(':', '.') + ")." + ext;
}

QString datedFileNameNow(const QString& prefix, const QString& ext) {
  const QLocale locale = QLocale::system();
  // The long time form may carry a time zone, which a file name does not need.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  // Drops each run of "t" together with the spaces before it, which removes the time zone from the
  // format.
  timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")));
  return datedFileName(prefix, ext, locale.toString(QDate::currentDate(), QLocale::ShortFormat),
                       locale.toString(QTime::currentTime(), timeFormat.trimmed()));
}

QString withExtension(const QString& path, const QString& ext) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  // A dot at index 0 does not count as an extension, so ".csv" is kept whole and becomes
  // ".csv.csv", while "run.txt" becomes "run.csv".
  const QString base = dot > 0 ? name.left(dot) : name;
  // The folder part of the path is kept exactly as it was given.
  return path.left(path.size() - name.size()) + base + '.' + ext;
}

}  // namespace orv
