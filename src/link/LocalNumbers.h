#pragma once
#include <QLocale>
#include <QString>
#include <string>

namespace orv {

/// Number text for the user's eyes: the locale-independent text of src/protocol with the
/// decimal separator of the user's locale (QLocale(), which tests may set).
inline QString localNumber(const std::string& pointText) {
  return QString::fromStdString(pointText).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

}  // namespace orv
