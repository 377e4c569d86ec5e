#include "ScreenshotTour.h"

#include <QDir>
#include <QProcess>
#include <QTimer>

#include "PageControl.h"
#include "Unit_main.h"

namespace {
struct Shot {
  int mainTab;
  int otherTab;  // -1: not in the nested control
  QString name;
};
}  // namespace

void startScreenshotTour(TForm_main* w, const QString& outDir, int settleMs) {
  QDir().mkpath(outDir);
  auto* shots = new QList<Shot>;
  PageControl* form = w->RzPageControl_form;
  PageControl* other = w->RzPageControl_otherfun;
  for (int i = 0; i < form->count(); ++i) {
    if (form->widget(i) == w->TabSheet_other) {
      for (int j = 0; j < other->count(); ++j)
        shots->append({i, j, other->widget(j)->objectName()});
    } else {
      shots->append({i, -1, form->widget(i)->objectName()});
    }
  }
  auto* step = new std::function<void(int)>;
  *step = [=](int k) {
    if (k >= shots->size()) {
      delete shots;
      w->close();
      return;
    }
    const Shot s = shots->at(k);
    form->setCurrentIndex(s.mainTab);
    if (s.otherTab >= 0) other->setCurrentIndex(s.otherTab);
    QTimer::singleShot(settleMs, w, [=] {
      const QString file =
          QDir(outDir).filePath(QStringLiteral("%1_%2.png").arg(k, 2, 10, QChar('0')).arg(s.name));
      QProcess::execute("import", {"-window", "root", file});
      (*step)(k + 1);
    });
  };
  QTimer::singleShot(settleMs, w, [=] { (*step)(0); });
}
