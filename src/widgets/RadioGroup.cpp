/*
 * Builds the buttons into a grid filled column by column and puts them in one exclusive
 * QButtonGroup whose ids are the item indexes. The group's checked id is therefore the selected
 * index, and its idClicked signal is forwarded as clicked(index).
 */
#include "RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 4, 8, 4);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(2);
  const int cols = qMax(1, columns);
  // Rows per column, rounded up: 7 items in 3 columns give 3 rows, so item 4 goes to row 4 % 3 =
  // 1, column 4 / 3 = 1.
  const int rows = (items.size() + cols - 1) / cols;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    m_group.addButton(b, i);
    m_buttons << b;
    grid->addWidget(b, i % qMax(1, rows), i / qMax(1, rows));
  }
  m_group.setExclusive(true);
  connect(&m_group, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const { return m_group.checkedId(); }

void RadioGroup::setItemIndex(int index) {
  if (index >= 0 && index < m_buttons.size()) {
    m_buttons[index]->setChecked(true);
    return;
  }
  // An index the group does not have selects nothing.
  m_group.setExclusive(false);
  for (QRadioButton* b : m_buttons) b->setChecked(false);
  m_group.setExclusive(true);
}

QString RadioGroup::itemText(int index) const {
  return index >= 0 && index < m_buttons.size() ? m_buttons[index]->text() : QString();
}

QString RadioGroup::selectedText() const { return itemText(itemIndex()); }
