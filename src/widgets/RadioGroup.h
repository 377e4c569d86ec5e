#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

/// A captioned group of radio buttons laid out in columns, addressed by item index
/// (-1 when nothing is selected).
class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  RadioGroup(const QString& caption, const QStringList& items, int columns,
             QWidget* parent = nullptr);
  int itemIndex() const;
  void setItemIndex(int index);
  QString itemText(int index) const;
  QString selectedText() const;
  int count() const { return m_buttons.size(); }
  QRadioButton* button(int index) const { return m_buttons.value(index); }

 signals:
  /// The user clicked an item (not emitted by setItemIndex).
  void clicked(int index);

 private:
  QButtonGroup m_group;
  QList<QRadioButton*> m_buttons;
};
