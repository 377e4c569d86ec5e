/*
 * Sends messages and questions either to an installed handler or to a modal QMessageBox. Each
 * handler lives in a function-local static, and each setter puts the new one in and returns the
 * old one, so a caller can restore it afterwards.
 */
#include "UiMessages.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {
MessageHandler& handlerSlot() {
  static MessageHandler handler;
  return handler;
}
QuestionHandler& questionSlot() {
  static QuestionHandler handler;
  return handler;
}
}  // namespace

void showMessage(QWidget* parent, MessageKind kind, const QString& text) {
  if (handlerSlot()) {
    handlerSlot()(kind, text);
    return;
  }
  const QString title = QStringLiteral("ORVEX地面站v4");
  switch (kind) {
    case MessageKind::Information:
      QMessageBox::information(parent, title, text);
      break;
    case MessageKind::Warning:
      QMessageBox::warning(parent, title, text);
      break;
    case MessageKind::Error:
      QMessageBox::critical(parent, title, text);
      break;
  }
}

MessageHandler setMessageHandler(MessageHandler handler) {
  MessageHandler old = handlerSlot();
  handlerSlot() = std::move(handler);
  return old;
}

int askQuestion(QWidget* parent, const QString& text, const QStringList& answers,
                int defaultAnswer) {
  if (questionSlot()) return questionSlot()(text, answers, defaultAnswer);
  QMessageBox box(QMessageBox::Question, QStringLiteral("ORVEX地面站v4"), text,
                  QMessageBox::NoButton, parent);
  std::vector<QPushButton*> buttons;
  for (int i = 0; i < answers.size(); ++i) {
    // The default answer is also what Esc gives.
    buttons.push_back(box.addButton(
        answers[i], i == defaultAnswer ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  // An out-of-range default gets no default or escape button, but closing the box still returns
  // defaultAnswer.
  if (defaultAnswer >= 0 && defaultAnswer < int(buttons.size())) {
    box.setDefaultButton(buttons[size_t(defaultAnswer)]);
    box.setEscapeButton(buttons[size_t(defaultAnswer)]);
  }
  box.exec();
  // The clicked button is matched by pointer to find its index: with answers Yes and No and
  // default 1, pressing Esc returns 1.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return int(i);
  return defaultAnswer;
}

QuestionHandler setQuestionHandler(QuestionHandler handler) {
  QuestionHandler old = questionSlot();
  questionSlot() = std::move(handler);
  return old;
}
