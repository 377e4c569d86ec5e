#include "UiMessages.h"

#include <QMessageBox>

namespace {
MessageHandler& handlerSlot() {
  static MessageHandler handler;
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
