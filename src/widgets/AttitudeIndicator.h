#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

/// Attitude and heading indicator: a sky and ground horizon that rolls and pitches, a roll
/// scale with its pointer, a pitch ladder, a heading tape, and the three values under their
/// captions ("ROL", "PIT", "YAW") in the format "##0.00".
class AttitudeIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit AttitudeIndicator(QWidget* parent = nullptr);
  void setAttitude(double roll, double pitch, double course);
  double roll() const { return m_roll; }
  double pitch() const { return m_pitch; }
  double course() const { return m_course; }
  void setSkyColour(const QColor& colour);
  QColor skyColour() const { return m_sky; }
  /// The text of a value field ("##0.00": at least one integer digit, two decimals).
  static QString valueText(double v);
  QSize sizeHint() const override { return QSize(300, 300); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void drawHorizon(class QPainter& p, double s);
  void drawRollScale(class QPainter& p, double s);
  void drawHeadingTape(class QPainter& p, double s);
  void drawField(class QPainter& p, const QRectF& r, const QString& caption, double v);

  double m_roll = 0, m_pitch = 0, m_course = 0;
  QImage m_rollScale;  // the fixed part of the roll scale, for a side of m_rollScaleSide
  double m_rollScaleSide = 0;
  QColor m_sky{180, 128, 255};
};
