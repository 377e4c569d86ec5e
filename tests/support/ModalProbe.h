#pragma once
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>

/// Answers the next modal dialog from inside its event loop: once one is active, answer(d)
/// runs and the dialog is rejected if the answer left it open. Should no modal dialog appear
/// within timeoutMs, every visible dialog is rejected instead, so that a test fails on its
/// expectations at once rather than hanging in exec() until the test runner kills it. Lives
/// on the test's stack: it never answers after the test.
class ModalProbe {
 public:
  explicit ModalProbe(std::function<void(QDialog*)> answer, int timeoutMs = 10000)
      : m_answer(std::move(answer)), m_timeoutMs(timeoutMs) {
    m_clock.start();
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
    m_poll.start();
  }
  /// True once a modal dialog was answered.
  bool answered() const { return m_answered; }

 private:
  void poll() {
    QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d && m_clock.elapsed() < m_timeoutMs) return;
    m_poll.stop();
    if (d) {
      m_answered = true;
      m_answer(d);
      if (d && d->isVisible()) d->reject();
      return;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  }

  std::function<void(QDialog*)> m_answer;
  int m_timeoutMs;
  QElapsedTimer m_clock;
  QTimer m_poll;
  bool m_answered = false;
};
