#pragma once
#include <QString>
#include <functional>

class QWidget;

enum class MessageKind { Information, Warning, Error };

/// Shows a modal message box. Tests install a handler instead, so that nothing blocks.
void showMessage(QWidget* parent, MessageKind kind, const QString& text);
/// Replaces the message box (nullptr restores it). Returns the previous handler.
using MessageHandler = std::function<void(MessageKind, const QString&)>;
MessageHandler setMessageHandler(MessageHandler handler);
