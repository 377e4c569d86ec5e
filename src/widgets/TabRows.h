#pragma once
#include <QList>

#include "PageTabButton.h"

/// Numbered tabs "1" … count that wrap onto as many rows as they need (perRow a row), so that
/// every tab stays in sight; one is selected at a time. Keyboard and assistive technology as on
/// a page strip: arrow keys move the focus, Enter or Space selects.
class TabRows : public PageTabStrip {
  Q_OBJECT
 public:
  TabRows(int count, int perRow, QWidget* parent = nullptr);
  int count() const { return int(m_tabs.size()); }
  int currentIndex() const { return m_current; }
  /// Selects tab i (0-based) as a click does; an index out of range changes nothing.
  void setCurrentIndex(int i);
  QString tabText(int i) const;
  PageTabButton* tab(int i) const { return m_tabs.value(i); }

 signals:
  void currentChanged(int index);

 private:
  QList<PageTabButton*> m_tabs;
  int m_current = -1;
};
