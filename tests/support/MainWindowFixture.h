#pragma once
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSerialPort>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "LogPanel.h"
#include "MainWindow.h"
#include "Part.h"
#include "QtPrinters.h"
#include "UiMessages.h"

/// A main window on a fresh, temporary documents folder, with message boxes recorded
/// instead of shown and extracted files recorded instead of opened.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_docs.isValid());
    qputenv("ORVGS_DOCUMENTS", m_docs.path().toLocal8Bit());
    m_oldHandler =
        setMessageHandler([this](MessageKind, const QString& text) { messages << text; });
    m_oldQuestion = setQuestionHandler([this](const QString& text, const QStringList&, int def) {
      questions << text;
      return answers.isEmpty() ? def : answers.takeFirst();
    });
  }
  void TearDown() override {
    if (window) {
      window->link().ComPort1->close();
      window.reset();
    }
    setMessageHandler(m_oldHandler);
    setQuestionHandler(m_oldQuestion);
  }
  /// Creates and shows the window (FormShow runs on the first show).
  MainWindow* start(StartOptions options = fastOptions()) {
    window = std::make_unique<MainWindow>(options);
    window->setFileOpener([this](const QString& f, const QString& p) { opened << f + "|" + p; });
    window->show();
    return window.get();
  }
  /// Starts the window if it is not yet, and opens the link on device at the given rate, as
  /// the user does: port box, baud box, "打开连接". Check Link_OK() after it.
  MainWindow* openLinkOn(const QString& device, const QString& baud = QStringLiteral("115200")) {
    MainWindow* w = window ? window.get() : start();
    part<QComboBox>(w, "cbb_comname")->setEditText(device);
    part<QComboBox>(w, "cbb_baud")->setEditText(baud);
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    return w;
  }
  static StartOptions fastOptions() {
    StartOptions o;
    o.fast = true;
    return o;
  }
  QStringList logLines() const {
    return part<LogPanel>(window, "RzRichEdit_log")->toPlainText().split('\n', Qt::SkipEmptyParts);
  }
  QString dataDir() const { return m_docs.path() + "/ORV_TC/"; }

  QTemporaryDir m_docs;
  std::unique_ptr<MainWindow> window;
  QStringList messages;
  QStringList opened;
  QStringList questions;  // every question asked, in order
  QList<int> answers;     // the next answers to give (the default answer once they run out)

 private:
  MessageHandler m_oldHandler;
  QuestionHandler m_oldQuestion;
};
