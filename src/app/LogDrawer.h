#pragma once
#include <QWidget>

class LogPanel;
class QToolButton;

/// The log at the window's left: a drawer that its narrow hot spot opens and closes, with the
/// maker's shop and web buttons under the lines.
class LogDrawer : public QWidget {
  Q_OBJECT
 public:
  explicit LogDrawer(QWidget* parent = nullptr);
  /// Adds a line and shows the newest.
  void addLine(const QString& text);

 private:
  QWidget* m_panel = nullptr;
  LogPanel* m_log = nullptr;
  QToolButton* m_hotspot = nullptr;
};
