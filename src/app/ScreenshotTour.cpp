/*
 * Steps the main window through each of its tabs and saves one numbered PNG capture of the whole
 * screen per tab, then closes the window. The shot list is built first from the outer tab control,
 * with the nested group expanded into one entry per inner tab. A step function then calls itself
 * through single-shot timers, so each capture waits settleMs for the page to paint.
 */
#include "ScreenshotTour.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "MainWindow.h"
#include "PageControl.h"
#include "Part.h"
#include "TimedWavePage.h"
#include "XYWavePage.h"

namespace {
// otherTab is an index in RzPageControl_otherfun, or -1 for a tab of the outer control.
struct Shot {
  int mainTab;
  int otherTab;  // -1: not in the nested control
  QString name;
};
}  // namespace

namespace {
/// Gives the pages that only plot on request something to show: a few timed curves and a
/// roll-against-pitch plot.
void prepareDemoPlots(MainWindow& w) {
  const char* sources[] = {"Ang.rol", "Ang.pit", "Acc.x", "Gyr.z", "Pwm_out.1"};
  for (int k = 0; k < 5; ++k)
    w.page<TimedWavePage>()->cbb_wave[k]->setCurrentText(QLatin1String(sources[k]));
  // Pressed only while the button still shows 开始, so a plot that is already running is not toggled
  // off.
  if (w.page<TimedWavePage>()->RzButton_begin->text() == QStringLiteral("开始"))
    w.page<TimedWavePage>()->RzButton_beginClick();
  w.page<XYWavePage>()->RzComboBox1->setCurrentText(QStringLiteral("Angle-ROL"));
  w.page<XYWavePage>()->RzComboBox2->setCurrentText(QStringLiteral("Angle-PIT"));
  w.page<XYWavePage>()->RzButton1Click();
}
}  // namespace

void startScreenshotTour(MainWindow* w, const QString& outDir, int settleMs) {
  QDir().mkpath(outDir);
  prepareDemoPlots(*w);
  // Kept on the heap so the queued lambdas can still reach it after this function returns.
  auto* shots = new QList<Shot>;
  PageControl* form = part<PageControl>(w, "RzPageControl_form");
  PageControl* other = part<PageControl>(w, "RzPageControl_otherfun");
  for (int i = 0; i < form->count(); ++i) {
    if (form->widget(i) == part<QWidget>(w, "TabSheet_other")) {
      for (int j = 0; j < other->count(); ++j)
        shots->append({i, j, other->widget(j)->objectName()});
    } else {
      shots->append({i, -1, form->widget(i)->objectName()});
    }
  }
  // Kept on the heap so each queued lambda can call the next step.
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
      // For k = 3 and the sheet TabSheet_rx2, this gives 03_TabSheet_rx2.png.
      const QString file =
          QDir(outDir).filePath(QStringLiteral("%1_%2.png").arg(k, 2, 10, QChar('0')).arg(s.name));
      // QProcess::execute blocks until import exits, so the tab does not change during the
      // capture.
      QProcess::execute("import", {"-window", "root", file});
      (*step)(k + 1);
    });
  };
  QTimer::singleShot(settleMs, w, [=] { (*step)(0); });
}
