#pragma once
#include <QLocale>

class QTranslator;

/// Loads Qt's own translations (file dialogs, "OK", "Cancel") for the locale, where the system
/// has them (Debian: qt6-translations-l10n), and installs them into the application, which
/// owns the translator. Null when there are none for that locale.
QTranslator* installQtTranslations(const QLocale& locale = QLocale::system());
