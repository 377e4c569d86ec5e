// Entry of the ORVEX ground station.
#include <QApplication>
#include <QFontDatabase>
#include <cstdio>

#include "MainWindow.h"
#include "ScreenshotTour.h"

int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "orvgs: no display available (set DISPLAY, or start it with "
                 "scripts/run.sh --xvfb)\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("orvgs");
  QApplication::setApplicationDisplayName(QStringLiteral("ORVEX地面站v4"));
  // Chinese captions need a CJK face; take Noto Sans CJK where it is installed.
  const QStringList families = QFontDatabase::families();
  for (const QString& f : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")}) {
    if (families.contains(f)) {
      QFont font(f, 9);
      QApplication::setFont(font);
      break;
    }
  }
  MainWindow w(StartOptions::fromArguments(QApplication::arguments()));
  w.show();
  // Documentation aid: --screenshot-tour DIR [SETTLE_MS] pictures every tab and quits.
  const QStringList args = QApplication::arguments();
  const int tour = args.indexOf("--screenshot-tour");
  if (tour > 0 && tour + 1 < args.size())
    startScreenshotTour(&w, args[tour + 1], tour + 2 < args.size() ? args[tour + 2].toInt() : 1500);
  return app.exec();
}
