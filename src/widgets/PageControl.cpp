/*
 * Pairs a fixed-width strip of tab buttons with a stack of sheets; both are indexed in the order
 * of adding, while the strip shows the newest tab at the top. The first sheet added becomes
 * current. A button's activation reaches setCurrentIndex, which checks the button, makes it the
 * only one in the Tab chain, shows its sheet and emits currentChanged. Arrow keys reach
 * focusNeighbour, which walks the strip's visual order and wraps at both ends.
 */
#include "PageControl.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "PageTabButton.h"

PageControl::PageControl(QWidget* parent, int stripWidth)
    : QWidget(parent), m_stripWidth(stripWidth) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* strip = new PageTabStrip(this);
  strip->setObjectName("pageStrip");
  strip->setFixedWidth(stripWidth);
  strip->setAttribute(Qt::WA_StyledBackground, true);
  m_strip = new QVBoxLayout(strip);
  m_strip->setContentsMargins(2, 4, 2, 4);
  m_strip->setSpacing(3);
  // The stretch stays below every button, since each is inserted at 0, which keeps the tabs at the
  // top.
  m_strip->addStretch(1);
  m_stack = new QStackedWidget(this);
  lay->addWidget(strip);
  lay->addWidget(m_stack, 1);
}

int PageControl::addTab(QWidget* sheet, const QIcon& icon, const QString& caption) {
  const int index = m_sheets.size();
  m_sheets << sheet;
  m_stack->addWidget(sheet);
  auto* b = new PageTabButton(this);
  b->setObjectName("tab_" + sheet->objectName());
  b->setIcon(icon);
  b->setIconSize(QSize(26, 26));
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Four pixels narrower than the strip, matching its 2-pixel side margins.
  b->setFixedSize(m_stripWidth - 4, 54);
  b->setCursor(Qt::PointingHandCursor);
  b->setAccessibleName(caption);
  // Clicks, keys and assistive technology all end up here.
  connect(b, &PageTabButton::activated, this, [this, index] { setCurrentIndex(index); });
  connect(b, &PageTabButton::moveFocusRequested, this,
          [this, index](int step) { focusNeighbour(index, step); });
  m_buttons << b;
  // The strip lists tabs in reverse sequence: each new tab goes to the top.
  m_strip->insertWidget(0, b);
  if (m_current < 0) setCurrentIndex(index);
  return index;
}

void PageControl::setCurrentIndex(int index) {
  // Ignores out-of-range indexes, including -1 from setCurrentWidget with an unknown sheet, and
  // the current index. So currentChanged fires only on a real change.
  if (index < 0 || index >= m_sheets.size() || index == m_current) return;
  m_current = index;
  // m_current is set first: checking emits toggled and then activated, which re-enters here and
  // stops at the index check.
  m_buttons[index]->setChecked(true);
  // Only the current tab is in the Tab chain; the arrow keys move along the strip.
  for (int i = 0; i < m_buttons.size(); ++i)
    m_buttons[i]->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::ClickFocus);
  m_stack->setCurrentIndex(index);
  emit currentChanged(index);
}

void PageControl::setCurrentWidget(QWidget* sheet) { setCurrentIndex(m_sheets.indexOf(sheet)); }

QString PageControl::tabText(int index) const {
  return index >= 0 && index < m_buttons.size() ? m_buttons[index]->text() : QString();
}

QList<int> PageControl::visualOrder() const {
  QList<int> order;
  for (int i = 0; i < m_strip->count(); ++i) {
    // Skips the trailing stretch, whose widget() is null.
    if (auto* b = qobject_cast<QToolButton*>(m_strip->itemAt(i)->widget()))
      order << m_buttons.indexOf(b);
  }
  return order;
}

void PageControl::focusNeighbour(int index, int step) {
  const QList<int> order = visualOrder();
  const int at = order.indexOf(index);
  if (at < 0 || order.isEmpty()) return;
  // Adding order.size() keeps the remainder non-negative. With 3 tabs, step -1 at position 0 gives
  // (0-1+3)%3 = 2, the bottom tab.
  const int next = order[(at + step + order.size()) % order.size()];
  m_buttons[next]->setFocus(Qt::TabFocusReason);
}
