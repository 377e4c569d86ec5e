// GoogleTest entry for tests that need a QApplication (offscreen unless told otherwise).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "UiMessages.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never touch the user's real documents or desktop folders.
  QTemporaryDir home;
  if (qEnvironmentVariableIsEmpty("ORVGS_DOCUMENTS"))
    qputenv("ORVGS_DOCUMENTS", (home.path() + "/Documents").toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("ORVGS_DESKTOP")) {
    QDir().mkpath(home.path() + "/Desktop");  // a user's desktop folder exists
    qputenv("ORVGS_DESKTOP", (home.path() + "/Desktop").toLocal8Bit());
  }
  // Camera pipes of this test process only: parallel tests and running programs keep apart.
  if (qEnvironmentVariableIsEmpty("ORVGS_CAM_PIPE_SUFFIX"))
    qputenv("ORVGS_CAM_PIPE_SUFFIX",
            "-test" + QByteArray::number(QCoreApplication::applicationPid()));
  QApplication app(argc, argv);
  // A question nobody answers takes its default answer instead of waiting for a click.
  setQuestionHandler([](const QString&, const QStringList&, int def) { return def; });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
