// Entry of the ORVEX ground station.
#include <QApplication>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "CommandLine.h"
#include "MainWindow.h"
#include "PageControl.h"
#include "QtTranslations.h"
#include "ScreenshotTour.h"

namespace {
/// The value of Qt's own option `name` ("-platform", given as "-name value" or "--name value"),
/// or null when it is not on the command line. Qt reads these options itself when the
/// application object is made; the display check before that must see them too.
const char* qtOption(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;  // Qt takes both forms
    if (std::strcmp(a, name) == 0) return argv[i + 1];
  }
  return nullptr;
}

/// True where Qt would try an X11 or Wayland display that is not there: a Unix desktop build
/// started without DISPLAY and WAYLAND_DISPLAY (and without "-display"), on the default or an
/// X11/Wayland platform. Qt would abort there with a long message; one line says more.
/// Elsewhere (Windows, macOS, the offscreen, vnc, eglfs or linuxfb platforms, chosen by
/// QT_QPA_PLATFORM or by "-platform") Qt chooses and we stay out of its way.
bool missingDesktopDisplay(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
  const char* option = qtOption(argc, argv, "-platform");
  const QByteArray platforms = option ? QByteArray(option) : qgetenv("QT_QPA_PLATFORM");
  // A list ("wayland;xcb") falls back in turn: any platform other than a desktop one runs.
  for (const QByteArray& p : platforms.split(';')) {
    if (!p.isEmpty() && !p.startsWith("xcb") && !p.startsWith("wayland")) return false;
  }
  if (qtOption(argc, argv, "-display")) return false;
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  Q_UNUSED(argc);
  Q_UNUSED(argv);
  return false;
#endif
}
}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer before anything needs a display.
  QStringList rawArgs;
  for (int i = 0; i < argc; ++i) rawArgs << QString::fromLocal8Bit(argv[i]);
  switch (infoRequest(rawArgs)) {
    case InfoRequest::Help:
      std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
      return 0;
    case InfoRequest::Version:
      std::fputs(versionLine().toLocal8Bit().constData(), stdout);
      return 0;
    case InfoRequest::None:
      break;
  }
  if (missingDesktopDisplay(argc, argv)) {
    std::fprintf(stderr,
                 "orvgs: no display available (set DISPLAY, or start it with "
                 "scripts/run.sh --xvfb)\n");
    return 1;
  }
  QApplication app(argc, argv);
  // Qt has taken its own options out; what is left is ours.
  StartOptions options = StartOptions::fromArguments(QApplication::arguments());
  QString problem;
  const QString sessionFile = sessionFileArgument(QApplication::arguments(), &problem);
  if (!problem.isEmpty()) {
    std::fprintf(stderr, "orvgs: %s (see orvgs --help)\n", problem.toLocal8Bit().constData());
    return 2;
  }
  if (options.replay.isEmpty()) options.replay = sessionFile;
  QApplication::setApplicationName("orvgs");
  QApplication::setApplicationDisplayName(QStringLiteral("ORVEX地面站v4"));
  installQtTranslations();
  // Wayland compositors and task bars match the window to the menu entry by this name.
  QApplication::setDesktopFileName(QStringLiteral("example.orvex.orvgs"));
  // Chinese captions need a CJK face; take Noto Sans CJK where it is installed.
  const QStringList families = QFontDatabase::families();
  for (const QString& f : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")}) {
    if (families.contains(f)) {
      QFont font(f, 9);
      QApplication::setFont(font);
      break;
    }
  }
  // A data folder of its own (ORVGS_DOCUMENTS) gives a copy camera pipes of its own too, so
  // that copies on separate data folders do not count as a second running copy.
  const QByteArray docs = qgetenv("ORVGS_DOCUMENTS");
  if (!docs.isEmpty() && !qEnvironmentVariableIsSet("ORVGS_CAM_PIPE_SUFFIX"))
    qputenv("ORVGS_CAM_PIPE_SUFFIX",
            "-" + QCryptographicHash::hash(docs, QCryptographicHash::Md5).toHex().left(8));
  MainWindow w(options);
  // A second running copy has been told so and ends before anything else runs.
  if (w.startFailed()) return 1;
  // --page CAPTION: the page shown at start (the tab with that caption), chosen before the
  // window shows so that the start page is never shown first.
  const QStringList args = QApplication::arguments();
  // A tab inside a group ("CAM" in "其他功能") shows its group too.
  const int page = args.indexOf("--page");
  if (page > 0 && page + 1 < args.size()) {
    for (PageControl* tabs : w.findChildren<PageControl*>()) {
      for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) != args[page + 1]) continue;
        tabs->setCurrentIndex(i);
        for (QWidget* sheet = tabs; sheet; sheet = sheet->parentWidget())
          for (QWidget* up = sheet->parentWidget(); up; up = up->parentWidget())
            if (auto* outer = qobject_cast<PageControl*>(up))
              for (int j = 0; j < outer->count(); ++j)
                if (outer->widget(j) == sheet) outer->setCurrentIndex(j);
      }
    }
  }
  w.show();
  // Documentation aid: --screenshot-tour DIR [SETTLE_MS] pictures every tab and quits.
  const int tour = args.indexOf("--screenshot-tour");
  if (tour > 0 && tour + 1 < args.size())
    startScreenshotTour(&w, args[tour + 1], tour + 2 < args.size() ? args[tour + 2].toInt() : 1500);
  // Smoke-test aid: --quit-after MS closes the window (through its close query) after MS.
  const int quit = args.indexOf("--quit-after");
  if (quit > 0 && quit + 1 < args.size())
    QTimer::singleShot(args[quit + 1].toInt(), &w, [&w] { w.close(); });
  return app.exec();
}
