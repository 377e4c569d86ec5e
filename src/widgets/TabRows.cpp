/*
 * Makes count numbered tab buttons in a grid filled row by row, perRow to a row, and keeps the
 * selected index itself. A button's activation sets that index and emits currentChanged only when
 * it actually changes; arrow-key steps move the focus to the button that many places away in the
 * list.
 */
#include "TabRows.h"

#include <QGridLayout>

TabRows::TabRows(int count, int perRow, QWidget* parent) : PageTabStrip(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(1);
  perRow = qMax(1, perRow);
  for (int i = 0; i < count; ++i) {
    auto* tab = new PageTabButton(this);
    tab->setText(QString::number(i + 1));
    tab->setMinimumWidth(22);
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(tab, &PageTabButton::activated, this, [this, i] {
      // Activating the current tab again emits nothing.
      if (m_current == i) return;
      m_current = i;
      emit currentChanged(i);
    });
    connect(tab, &PageTabButton::moveFocusRequested, this, [this, i](int step) {
      // A step past either end finds no button and leaves the focus where it is.
      if (PageTabButton* next = m_tabs.value(i + step)) next->setFocus(Qt::TabFocusReason);
    });
    grid->addWidget(tab, i / perRow, i % perRow);
    m_tabs << tab;
  }
  if (!m_tabs.isEmpty()) {
    // The first tab starts selected without emitting currentChanged.
    m_tabs[0]->setChecked(true);
    m_current = 0;
  }
}

void TabRows::setCurrentIndex(int i) {
  if (PageTabButton* t = m_tabs.value(i)) t->activate();
}

QString TabRows::tabText(int i) const {
  const PageTabButton* t = m_tabs.value(i);
  return t ? t->text() : QString();
}
