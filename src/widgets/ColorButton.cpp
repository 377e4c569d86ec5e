/*
 * Keeps a colour and shows it as a 14-pixel swatch icon beside the caption. A click opens the
 * colour dialog, and only a picked colour is applied, not a cancel.
 */
#include "ColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

ColorButton::ColorButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  connect(this, &QPushButton::clicked, this, &ColorButton::pick);
  // Draws the first swatch from the default black. No receiver can be connected yet when
  // colorChanged fires here.
  setColor(m_color);
}

void ColorButton::setColor(const QColor& c) {
  m_color = c;
  QPixmap swatch(14, 14);
  swatch.fill(c);
  QPainter p(&swatch);
  p.setPen(Qt::gray);
  p.drawRect(0, 0, 13, 13);
  setIcon(QIcon(swatch));
  emit colorChanged(c);
}

void ColorButton::pick() {
  const QColor c = QColorDialog::getColor(m_color, this, text());
  if (c.isValid()) setColor(c);
}
