#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

/// Output and process plumbing of the command-line tools.
namespace tool {

/// One JSON object on a line of standard output, flushed at once.
void printJson(const QJsonObject& event);
/// A line on standard output / standard error (a progress line in place is ended first).
void out(const QString& line);
void err(const QString& line);
/// A progress line: rewritten in place on a terminal, otherwise printed as a plain line only
/// when its step (a percentage) moved on by at least 10 since the last one printed.
void progress(const QString& line, int step);
/// Ends a progress line shown in place.
void endProgress();
bool stderrIsTerminal();

/// Calls onInterrupt on the event loop's thread at SIGINT, SIGTERM or SIGHUP.
void onInterrupt(std::function<void()> onInterrupt);

/// Port arguments with glob patterns (/dev/serial/by-id/*) expanded, in order; a pattern that
/// matches nothing stays as it is (and then fails as a missing device).
QStringList expandPorts(const QStringList& values);

/// Strict integer parsing: the whole text, in [min, max].
bool parseInt(const QString& text, long long min, long long max, long long* out);

}  // namespace tool
