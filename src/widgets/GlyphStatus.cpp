/*
 * Shows a fixed 22-pixel image beside a text label. The image is picked by index from a list that
 * is held by pointer and read on each index change.
 */
#include "GlyphStatus.h"

#include <QHBoxLayout>

GlyphStatus::GlyphStatus(const QList<QPixmap>* images, QWidget* parent)
    : QWidget(parent), m_images(images) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(4, 0, 6, 0);
  lay->setSpacing(4);
  m_icon = new QLabel(this);
  m_icon->setFixedSize(22, 22);
  m_icon->setScaledContents(true);
  m_text = new QLabel(this);
  lay->addWidget(m_icon);
  lay->addWidget(m_text);
}

void GlyphStatus::setImageIndex(int index) {
  if (index == m_index) return;
  m_index = index;
  // An index outside the list, such as the initial -1, clears the image instead of failing.
  m_icon->setPixmap(index >= 0 && index < m_images->size() ? m_images->at(index) : QPixmap());
}

void GlyphStatus::setCaption(const QString& text) {
  if (text != m_text->text()) m_text->setText(text);
}
