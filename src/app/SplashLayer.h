#pragma once
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

/// The splash window's flat layer, 500 × 300: a tiled background, the logo, the maker's and
/// the product's names and four link texts, each with its own opacity; the texts with their
/// own colour. Views draw it (flat or as a texture in a 3-D scene) and ask it what lies under
/// the mouse.
class SplashLayer : public QObject {
  Q_OBJECT
 public:
  enum Element { Image_logo, Image_maker, Image_product, Text_gw, Text_lt, Text_tb, Text_ok_kfz };
  static constexpr int kElementCount = 7;
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 300;

  explicit SplashLayer(QObject* parent = nullptr);

  /// Turn of the layer about its horizontal axis, in degrees (0: facing the viewer).
  qreal rotationX() const { return m_rotationX; }
  void setRotationX(qreal degrees);
  qreal x(Element e) const { return m_pos[e].x(); }
  void setX(Element e, qreal x);
  qreal opacity(Element e) const { return m_opacity[e]; }
  void setOpacity(Element e, qreal opacity);
  QColor textColor(Element e) const { return m_color[e]; }
  void setTextColor(Element e, const QColor& colour);
  QString text(Element e) const;
  /// Where an element lies on the layer.
  QRectF rect(Element e) const;
  /// The link text under a layer point, or -1.
  int textAt(const QPointF& layerPos) const;

  void paint(QPainter& p) const;

 signals:
  void changed();

 private:
  QPixmap m_background, m_pictures[3];
  QFont m_font;
  QPointF m_pos[kElementCount];
  QSize m_size[kElementCount];
  qreal m_opacity[kElementCount];
  QColor m_color[kElementCount];
  qreal m_rotationX = 0;
};
