#pragma once
#include <QIcon>
#include <QList>
#include <QWidget>

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

/// A page control with its tabs on the left edge: a strip of fixed width where each tab shows
/// its image above its caption. Tabs are listed in reverse of the order they were added. The strip
/// is a page tab list for the keyboard (Tab into it, arrows along it, Enter or Space shows the
/// focused tab's page) and for assistive technology (each tab a page tab with its caption).
class PageControl : public QWidget {
  Q_OBJECT
 public:
  explicit PageControl(QWidget* parent = nullptr, int stripWidth = 54);
  /// Adds a tab sheet; returns its index (in the order of adding).
  int addTab(QWidget* sheet, const QIcon& icon, const QString& caption);
  int count() const { return m_sheets.size(); }
  int currentIndex() const { return m_current; }
  void setCurrentIndex(int index);
  void setCurrentWidget(QWidget* sheet);
  QWidget* widget(int index) const { return m_sheets.value(index); }
  QWidget* currentWidget() const { return widget(m_current); }
  QString tabText(int index) const;
  /// The tab button of a sheet, for tests and screenshots.
  QToolButton* tabButton(int index) const { return m_buttons.value(index); }
  /// Tab indexes from the top of the strip down.
  QList<int> visualOrder() const;

 signals:
  void currentChanged(int index);

 private:
  void focusNeighbour(int index, int step);

  QVBoxLayout* m_strip;
  QStackedWidget* m_stack;
  QList<QWidget*> m_sheets;
  QList<QToolButton*> m_buttons;
  int m_current = -1;
  int m_stripWidth;
};
