#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* installQtTranslations(const QLocale& locale) {
  auto* qt = new QTranslator(QCoreApplication::instance());
  // "qtbase" carries the dialogs and standard buttons; its file names follow the locale
  // (qtbase_zh_CN.qm), with the language alone as the fallback.
  if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    return nullptr;
  }
  QCoreApplication::installTranslator(qt);
  return qt;
}
