/*
 * Draws an attitude display in a square whose side s is the widget's smaller dimension: a horizon
 * box that rolls and pitches, a roll arc with a turning pointer, a heading tape along the bottom,
 * and value fields for roll, pitch and course. setAttitude and setSkyColour store their values and
 * request a repaint only when something changed. paintEvent then draws the layers in order,
 * horizon first, so the scale, tape and fields lie on top. Non-finite values are drawn as zero and
 * shown as "---". The roll scale is cached in an image and rebuilt only when the side or device
 * pixel ratio changes.
 */
#include "AttitudeIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kGround(150, 95, 40);
const QColor kMarks(255, 255, 255);
const QColor kSymbol(255, 200, 0);
constexpr double kVisiblePitch = 25.0;  // degrees from the centre to the horizon box's edge

// Maps any angle into [0, 360): fmod keeps the sign of a, so -30 stays -30 and becomes 330, while
// 725 becomes 5.
double wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

}  // namespace

AttitudeIndicator::AttitudeIndicator(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("姿态航向"));
  // Every paint covers the whole widget: nothing behind it needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_roll = std::nan("");  // differs from everything: the first call below takes effect
  setAttitude(0, 0, 0);
}

// Two decimals; a value that rounds to zero from below, such as -0.004, shows as "0.00" without a
// sign.
QString AttitudeIndicator::valueText(double v) {
  if (!std::isfinite(v)) return QStringLiteral("---");
  const QString t = QString::number(v, 'f', 2);
  return t == QLatin1String("-0.00") ? QStringLiteral("0.00") : t;
}

void AttitudeIndicator::setAttitude(double roll, double pitch, double course) {
  // The same values again change nothing on screen (NaN never equals itself: shown as "---").
  if (roll == m_roll && pitch == m_pitch && course == m_course) return;
  m_roll = roll;
  m_pitch = pitch;
  m_course = course;
  setAccessibleDescription(QStringLiteral("ROL %1, PIT %2, YAW %3")
                               .arg(valueText(roll), valueText(pitch), valueText(course)));
  update();
}

void AttitudeIndicator::setSkyColour(const QColor& colour) {
  if (colour == m_sky) return;
  m_sky = colour;
  update();
}

void AttitudeIndicator::paintEvent(QPaintEvent*) {
  // Everything is scaled to this square at the top left; on the wider side the remainder only gets
  // the background fill.
  const double s = std::min(width(), height());
  QPainter p(this);
  p.fillRect(rect(), QColor(20, 20, 24));
  if (s < 4) return;
  p.setRenderHint(QPainter::Antialiasing);
  drawHorizon(p, s);
  drawRollScale(p, s);
  drawHeadingTape(p, s);
  const double fh = s * 0.09, fw = s * 0.26;
  drawField(p, QRectF(s * 0.02, s * 0.02, fw, fh), QStringLiteral("ROL"), m_roll);
  drawField(p, QRectF(s - fw - s * 0.02, s * 0.02, fw, fh), QStringLiteral("PIT"), m_pitch);
}

void AttitudeIndicator::drawHorizon(QPainter& p, double s) {
  const double tape = s * 0.16;
  const QRectF box(0, 0, s, s - tape);
  const QPointF c = box.center();
  // Half the box height spans kVisiblePitch degrees; with s = 200 the box is 168 high, giving 84 /
  // 25 = 3.36 px per degree.
  const double pxPerDeg = box.height() / 2.0 / kVisiblePitch;
  const double pitch = std::isfinite(m_pitch) ? m_pitch : 0;
  const double roll = std::isfinite(m_roll) ? m_roll : 0;

  p.save();
  p.setClipRect(box);
  // Translate, then rotate, then shift by pitch along the rotated axes, so pitch moves the horizon
  // at right angles to itself; a positive pitch moves it down.
  p.translate(c);
  p.rotate(-roll);
  p.translate(0, pitch * pxPerDeg);
  // Large enough that the two halves still cover the clipped box after rotation and shift.
  const double big = s * 4;
  p.fillRect(QRectF(-big, -big, 2 * big, big), m_sky);
  p.fillRect(QRectF(-big, 0, 2 * big, big), kGround);
  p.setPen(QPen(kMarks, std::max(1.0, s / 200)));
  p.drawLine(QPointF(-big, 0), QPointF(big, 0));
  // Pitch ladder every 5°, numbered every 10°, around the shown pitch.
  QFont f = font();
  f.setPixelSize(std::max(7, static_cast<int>(s * 0.035)));
  p.setFont(f);
  // First multiple of 5 at or below pitch - 25; with pitch 12 this is floor(-13 / 5) * 5 = -15,
  // and the loop runs to 35. Zero is skipped because the horizon line already marks it.
  const int from = static_cast<int>(std::floor((pitch - kVisiblePitch) / 5.0)) * 5;
  for (int d = from; d <= pitch + kVisiblePitch; d += 5) {
    if (d == 0 || d < -90 || d > 90) continue;
    // Positive degrees lie above the horizon, at negative y.
    const double y = -d * pxPerDeg;
    const double half = (d % 10 == 0 ? 0.14 : 0.07) * s;
    p.drawLine(QPointF(-half, y), QPointF(half, y));
    if (d % 10 == 0) {
      const QString t = QString::number(std::abs(d));
      p.drawText(QRectF(half + 3, y - 8, s * 0.1, 16), Qt::AlignLeft | Qt::AlignVCenter, t);
      p.drawText(QRectF(-half - 3 - s * 0.1, y - 8, s * 0.1, 16), Qt::AlignRight | Qt::AlignVCenter,
                 t);
    }
  }
  p.restore();

  // The fixed aircraft symbol.
  p.save();
  p.translate(c);
  p.setPen(QPen(kSymbol, std::max(2.0, s / 80), Qt::SolidLine, Qt::RoundCap));
  const double w = s * 0.18;
  p.drawLine(QPointF(-w, 0), QPointF(-w * 0.35, 0));
  p.drawLine(QPointF(-w * 0.35, 0), QPointF(-w * 0.2, s * 0.04));
  p.drawLine(QPointF(w, 0), QPointF(w * 0.35, 0));
  p.drawLine(QPointF(w * 0.35, 0), QPointF(w * 0.2, s * 0.04));
  p.setBrush(kSymbol);
  p.drawEllipse(QPointF(0, 0), s * 0.012, s * 0.012);
  p.restore();
}

void AttitudeIndicator::drawRollScale(QPainter& p, double s) {
  const double tape = s * 0.16;
  const QPointF c(s / 2, (s - tape) / 2);
  const double r = (s - tape) * 0.42;
  // The scale and its index never move: drawn once per size, then laid on each picture.
  const qreal dpr = devicePixelRatioF();
  // Rebuilt only when there is no image yet, the side changed, or the screen's pixel ratio
  // changed.
  if (m_rollScale.isNull() || m_rollScaleSide != s || m_rollScale.devicePixelRatio() != dpr) {
    m_rollScale = QImage((QSizeF(s, s) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_rollScale.setDevicePixelRatio(dpr);
    m_rollScale.fill(Qt::transparent);
    m_rollScaleSide = s;
    QPainter ip(&m_rollScale);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.translate(c);
    ip.setPen(QPen(kMarks, std::max(1.0, s / 220)));
    ip.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the arc runs from 30° to 150°, which is ±60° about the
    // top.
    ip.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 30 * 16, 120 * 16);
    for (int a : {-60, -45, -30, -20, -10, 0, 10, 20, 30, 45, 60}) {
      ip.save();
      ip.rotate(a);
      // Long ticks at multiples of 30 (0, ±30, ±60), short ones at the other marks.
      const double len = (a % 30 == 0) ? s * 0.05 : s * 0.03;
      ip.drawLine(QPointF(0, -r), QPointF(0, -r - len));
      ip.restore();
    }
    // The fixed index at zero roll.
    QPainterPath idx;
    idx.moveTo(0, -r - 1);
    idx.lineTo(-s * 0.022, -r - s * 0.045);
    idx.lineTo(s * 0.022, -r - s * 0.045);
    idx.closeSubpath();
    ip.fillPath(idx, kMarks);
  }
  // The image spans the same s × s coordinates as the painter, so its centre matches c.
  p.drawImage(QPointF(0, 0), m_rollScale);
  // The pointer turns with the horizon.
  p.save();
  p.translate(c);
  const double roll = std::isfinite(m_roll) ? m_roll : 0;
  p.rotate(-roll);
  QPainterPath tri;
  // The pointer sits just inside the arc and the fixed index just outside it, so both stay visible
  // when they line up at zero roll.
  tri.moveTo(0, -r + 1);
  tri.lineTo(-s * 0.025, -r + s * 0.045);
  tri.lineTo(s * 0.025, -r + s * 0.045);
  tri.closeSubpath();
  p.fillPath(tri, kSymbol);
  p.restore();
}

void AttitudeIndicator::drawHeadingTape(QPainter& p, double s) {
  const double tape = s * 0.16;
  const QRectF r(0, s - tape, s, tape);
  p.fillRect(r, QColor(30, 30, 36));
  const double course = std::isfinite(m_course) ? wrap360(m_course) : 0;
  const double pxPerDeg = s / 90.0;  // ninety degrees across the tape
  p.save();
  p.setClipRect(r);
  p.setPen(QPen(kMarks, 1));
  QFont f = font();
  f.setPixelSize(std::max(7, static_cast<int>(s * 0.04)));
  p.setFont(f);
  // The tape shows ±45° (90° across s); drawing from 50° below to 50° above leaves clipped margin
  // at both edges. With course 10, first is -40, and -30 wraps to 330, labelled "33".
  const int first = static_cast<int>(std::floor((course - 50) / 5.0)) * 5;
  for (int d = first; d <= course + 50; d += 5) {
    const double x = s / 2 + (d - course) * pxPerDeg;
    const int h = static_cast<int>(wrap360(d));
    const bool major = h % 30 == 0;
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.top() + (major ? tape * 0.3 : tape * 0.15)));
    if (major) {
      QString t;
      switch (h) {
        case 0:
          t = QStringLiteral("N");
          break;
        case 90:
          t = QStringLiteral("E");
          break;
        case 180:
          t = QStringLiteral("S");
          break;
        case 270:
          t = QStringLiteral("W");
          break;
        default:
          // Other multiples of 30 show tens of degrees, so 120 shows "12".
          t = QString::number(h / 10);
      }
      p.drawText(QRectF(x - 20, r.top() + tape * 0.3, 40, tape * 0.3), Qt::AlignCenter, t);
    }
  }
  p.restore();
  const double fw = s * 0.26, fh = tape * 0.42;
  // The field shows m_course as given, not wrapped into [0, 360).
  drawField(p, QRectF((s - fw) / 2, r.bottom() - fh - 1, fw, fh), QStringLiteral("YAW"), m_course);
  // The lubber line.
  p.setPen(QPen(kSymbol, 2));
  p.drawLine(QPointF(s / 2, r.top()), QPointF(s / 2, r.top() + tape * 0.4));
}

void AttitudeIndicator::drawField(QPainter& p, const QRectF& r, const QString& caption, double v) {
  p.save();
  p.setPen(QColor(200, 200, 200));
  p.setBrush(QColor(0, 0, 0, 190));
  p.drawRoundedRect(r, 3, 3);
  QFont f = font();
  f.setPixelSize(std::max(7, static_cast<int>(r.height() * 0.55)));
  f.setBold(true);
  p.setFont(f);
  // The caption takes the left third; the value fills the rest, right-aligned.
  const QRectF cap(r.left() + 3, r.top(), r.width() * 0.32, r.height());
  const QRectF val(cap.right(), r.top(), r.right() - cap.right() - 3, r.height());
  p.setPen(kSymbol);
  p.drawText(cap, Qt::AlignLeft | Qt::AlignVCenter, caption);
  p.setPen(Qt::white);
  p.drawText(val, Qt::AlignRight | Qt::AlignVCenter, valueText(v));
  p.restore();
}
