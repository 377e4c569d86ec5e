#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

enum class MessageKind { Information, Warning, Error };

/// Shows a modal message box. Tests install a handler instead, so that nothing blocks.
void showMessage(QWidget* parent, MessageKind kind, const QString& text);
/// Replaces the message box (nullptr restores it). Returns the previous handler.
using MessageHandler = std::function<void(MessageKind, const QString&)>;
MessageHandler setMessageHandler(MessageHandler handler);

/// Asks a question in a modal box with the given answers (buttons in that order). Returns the
/// index of the answer chosen, or defaultAnswer when the box was closed without one (Esc).
/// Never call it from the receive path. Tests install a handler instead.
int askQuestion(QWidget* parent, const QString& text, const QStringList& answers,
                int defaultAnswer);
using QuestionHandler =
    std::function<int(const QString& text, const QStringList& answers, int defaultAnswer)>;
QuestionHandler setQuestionHandler(QuestionHandler handler);
