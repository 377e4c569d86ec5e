/*
 * Paints a checkable button as a rounded track, green when on and grey when off. A white knob sits
 * at the right when on and at the left when off, and the caption goes on the side away from the
 * knob. A disabled button has a lighter track, and focus adds a blue outline.
 */
#include "OnOffSlider.h"

#include <QPainter>
#include <QPainterPath>

OnOffSlider::OnOffSlider(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnOffSlider::sizeHint() const { return QSize(64, 26); }

void OnOffSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = r.height() / 2;
  const bool on = isChecked();
  QColor track = on ? QColor(0x1E, 0xA8, 0x6E) : QColor(0x9A, 0x9F, 0xA6);
  if (!isEnabled()) track = track.lighter(140);
  p.setPen(Qt::NoPen);
  p.setBrush(track);
  p.drawRoundedRect(r, radius, radius);
  const qreal d = r.height() - 4;
  // At the default 64x26, r is 62x24 and the knob is 20 across, 2 pixels inside the track.
  const qreal x = on ? r.right() - 2 - d : r.left() + 2;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, r.top() + 2, d, d));
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF(qMax(7.0, f.pointSizeF() - 1));
  p.setFont(f);
  p.setPen(Qt::white);
  // Each text area is d+10 narrower than r, which is 32 wide at the default size. When on it spans
  // 7 to 39, left of the knob at 41; when off it spans 25 to 57.
  QRectF textRect = on ? QRectF(r.left() + 6, r.top(), r.width() - d - 10, r.height())
                       : QRectF(r.left() + d + 4, r.top(), r.width() - d - 10, r.height());
  p.drawText(textRect, Qt::AlignCenter, on ? QStringLiteral("On") : QStringLiteral("Off"));
  if (hasFocus()) {
    p.setPen(QPen(QColor(0x3B, 0x82, 0xF6), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
  }
}
