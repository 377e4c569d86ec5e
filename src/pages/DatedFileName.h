#pragma once
#include <QString>

namespace orv {

/// A file name that carries the moment it was made: PREFIX(date-time).EXT, with every "/" of
/// the date and every ":" of the time replaced by "." (the CSV recordings and the chart files).
QString datedFileName(const QString& prefix, const QString& ext, const QString& shortDate,
                      const QString& longTime);
/// The same for now, in the system's short date and long time form (without a time zone).
QString datedFileNameNow(const QString& prefix, const QString& ext);
/// The path with the extension of its file name (if it has one) replaced by EXT.
QString withExtension(const QString& path, const QString& ext);

}  // namespace orv
