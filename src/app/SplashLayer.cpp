/*
 * Renders the splash layer: an SVG background tile, three SVG pictures and four text links are
 * prepared once in the constructor, each with a position, size, opacity and colour. Setters change
 * one property and emit changed(), so whoever shows the layer knows to repaint it. paint() draws
 * the current state, and textAt() maps a point in layer pixels to the link under it.
 */
#include "SplashLayer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QPixmap renderSvg(const QString& file, const QSize& size) {
  // The pixmap is cleared to transparent first, so any area the SVG leaves uncovered stays
  // see-through rather than holding uninitialised pixels.
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QSvgRenderer svg(file);
  QPainter p(&pm);
  svg.render(&p);
  return pm;
}

QFont linkFont() {
  // White bold text in 微软雅黑 where it is installed, else the CJK face the program uses.
  const QStringList families = QFontDatabase::families();
  // If none of the three names is installed, this name is still the one requested.
  QString family = QStringLiteral("微软雅黑");
  for (const QString& f : {QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"),
                           QStringLiteral("Noto Sans CJK SC")}) {
    if (families.contains(f)) {
      family = f;
      break;
    }
  }
  QFont font(family);
  // The layer is measured in pixels. The three links start 70 and 68 units apart; at 13 units
  // a bold CJK face runs them into each other, so they are set a unit smaller.
  font.setPixelSize(12);
  font.setBold(true);
  return font;
}

}  // namespace

SplashLayer::SplashLayer(QObject* parent) : QObject(parent), m_font(linkFont()) {
  // Only a 60×52 tile; paint() fills the whole layer with it as a brush, which repeats it.
  m_background = renderSvg(QStringLiteral(":/images/splash/background.svg"), QSize(60, 52));
  const struct {
    Element e;
    QPointF at;
    QSize size;
    const char* file;
  } pictures[] = {{Image_logo, {10, 9}, {115, 35}, ":/images/splash/logo.svg"},
                  {Image_maker, {87, 104}, {326, 70}, ":/images/splash/maker.svg"},
                  {Image_product, {60, 158}, {380, 28}, ":/images/splash/product.svg"}};
  for (const auto& pic : pictures) {
    m_pos[pic.e] = pic.at;
    m_size[pic.e] = pic.size;
    m_pictures[pic.e] = renderSvg(QString::fromLatin1(pic.file), pic.size);
  }
  const QFontMetrics fm(m_font);
  const struct {
    Element e;
    qreal x;
  } texts[] = {{Text_gw, 12}, {Text_lt, 82}, {Text_tb, 150}, {Text_ok_kfz, 400}};
  for (const auto& t : texts) {
    m_pos[t.e] = QPointF(t.x, 256);
    // Widths are measured once with the same font paint() uses, so the hit rectangles match the
    // drawn text.
    m_size[t.e] = QSize(fm.horizontalAdvance(text(t.e)), fm.height());
  }
  // Every element starts fully opaque and white; setOpacity and setTextColor change these later.
  for (int e = 0; e < kElementCount; ++e) {
    m_opacity[e] = 1.0;
    m_color[e] = Qt::white;
  }
}

QString SplashLayer::text(Element e) const {
  switch (e) {
    case Text_gw:
      return QStringLiteral("ORVEX官网");
    case Text_lt:
      return QStringLiteral("ORVEX论坛");
    case Text_tb:
      return QStringLiteral("ORVEX淘宝");
    case Text_ok_kfz:
      return QStringLiteral("进入地面站");
    default:
      return QString();
  }
}

void SplashLayer::setRotationX(qreal degrees) {
  m_rotationX = degrees;
  emit changed();
}

void SplashLayer::setX(Element e, qreal x) {
  // Only x moves; the width and height stay, so textAt() follows a text link that slides.
  m_pos[e].setX(x);
  emit changed();
}

void SplashLayer::setOpacity(Element e, qreal opacity) {
  m_opacity[e] = opacity;
  emit changed();
}

void SplashLayer::setTextColor(Element e, const QColor& colour) {
  m_color[e] = colour;
  emit changed();
}

QRectF SplashLayer::rect(Element e) const { return QRectF(m_pos[e], QSizeF(m_size[e])); }

// Only the four text links are tested, in this order; the result is -1 when the point is outside
// all of them.
int SplashLayer::textAt(const QPointF& layerPos) const {
  for (Element e : {Text_gw, Text_lt, Text_tb, Text_ok_kfz})
    if (rect(e).contains(layerPos)) return e;
  return -1;
}

void SplashLayer::paint(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(QRectF(0, 0, kWidth, kHeight), QBrush(m_background));
  // A thin frame and a darker foot line where the links sit.
  p.fillRect(QRectF(0, 246, kWidth, 54), QColor(0, 0, 0, 90));
  p.setPen(QPen(QColor(30, 230, 162, 160), 2));
  p.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
  for (Element e : {Image_logo, Image_maker, Image_product}) {
    // Opacity is set per element before it is drawn; restore() at the end undoes it for the
    // caller.
    p.setOpacity(m_opacity[e]);
    p.drawPixmap(m_pos[e], m_pictures[e]);
  }
  p.setFont(m_font);
  for (Element e : {Text_gw, Text_lt, Text_tb, Text_ok_kfz}) {
    p.setOpacity(m_opacity[e]);
    p.setPen(m_color[e]);
    p.drawText(rect(e), Qt::AlignLeft | Qt::AlignVCenter, text(e));
  }
  p.restore();
}
