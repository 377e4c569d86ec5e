/*
 * Drops repaints for range or value changes that leave the scroll bar looking as it did at its
 * last paint. paintEvent records a Look of the slider rectangle, state, active sub-controls and
 * end flags, and sliderChange compares the current Look against it. setPageMaximumAndValue batches
 * three setters into at most one sliderChange.
 */
#include "PagingScrollBar.h"

#include <QStyleOptionSlider>

PagingScrollBar::PagingScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

PagingScrollBar::Look PagingScrollBar::currentLook() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  Look look;
  look.slider =
      style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
  look.state = opt.state;
  look.active = opt.activeSubControls;
  // Bits 0 and 1 mark the slider position at minimum or maximum; bits 2 and 3 mark the value at
  // minimum or maximum.
  look.ends = (opt.sliderPosition == opt.minimum) | (opt.sliderPosition == opt.maximum) << 1 |
              (opt.sliderValue == opt.minimum) << 2 | (opt.sliderValue == opt.maximum) << 3;
  return look;
}

void PagingScrollBar::setPageMaximumAndValue(int pageStep, int maximum, int value) {
  m_batch = true;
  m_changed = false;
  setPageStep(pageStep);
  setMaximum(maximum);
  setValue(value);
  m_batch = false;
  // Reported once, after all three setters, so the comparison sees only the final geometry.
  if (m_changed) sliderChange(SliderValueChange);
}

void PagingScrollBar::sliderChange(SliderChange change) {
  if (m_batch) {
    m_changed = true;
    return;
  }
  // A style whose bars fade in on every move has to see each change.
  const bool transient = style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
  // A change is dropped only after a first paint, and only for a range or value change; other
  // kinds always pass through.
  if (!transient && m_havePainted && (change == SliderRangeChange || change == SliderValueChange) &&
      currentLook() == m_painted)
    return;
  QScrollBar::sliderChange(change);
}

void PagingScrollBar::paintEvent(QPaintEvent* e) {
  m_painted = currentLook();
  m_havePainted = true;
  ++m_paints;
  QScrollBar::paintEvent(e);
}
