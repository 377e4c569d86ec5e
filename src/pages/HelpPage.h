#pragma once
#include <QWidget>

#include "PageHost.h"

class QTextEdit;

/// The "帮助信息" page: the program's help text with the flight-controller example code, read
/// only. The text is Unicode throughout, so it shows the same whatever the system's code page.
class HelpPage : public QWidget {
  Q_OBJECT
 public:
  explicit HelpPage(PageHost& host, QWidget* parent = nullptr);

  /// The whole help document: the help text with the version under its first line, followed by
  /// the example code.
  static QString helpText();

  QTextEdit* redt_help = nullptr;

 private:
  PageHost& m_host;
};
