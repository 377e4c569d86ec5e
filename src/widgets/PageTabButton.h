#pragma once
#include <QToolButton>

/// One tab of a PageControl strip: checkable, focusable, activated by click, Enter, Space or an
/// assistive technology's press/toggle; Up/Down (and Left/Right) move the focus along the strip.
/// Assistive technology sees it as a page tab named by its caption.
class PageTabButton : public QToolButton {
  Q_OBJECT
 public:
  explicit PageTabButton(QWidget* parent = nullptr);
  /// Shows this tab's page, as a click does.
  void activate();

 signals:
  void activated();
  /// The user asked to move the focus to the previous (-1) or next (+1) tab on the strip.
  void moveFocusRequested(int step);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

/// The strip that holds the tab buttons; a page tab list for assistive technology.
class PageTabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit PageTabStrip(QWidget* parent = nullptr);
};
