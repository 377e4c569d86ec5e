#pragma once
#include <QPointF>
#include <QVector>
#include <QWidget>
#include <deque>

#include "LabelCache.h"

/// Scatter chart of the two-dimensional waveform page: Series1 holds the kept points (small
/// squares), Series2 the newest step as a line (#4466A3, width 2). Both axes scale themselves.
class Wave2Plot : public QWidget {
  Q_OBJECT
 public:
  explicit Wave2Plot(QWidget* parent = nullptr);

  /// Adds a point and drops the oldest ones beyond `keep`.
  void addPoint(const QPointF& p, int keep);
  void clear();
  const std::deque<QPointF>& series1() const { return m_points; }
  /// The previous and the newest point (just the newest while there is one point).
  const QVector<QPointF>& series2() const { return m_newest; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::deque<QPointF> m_points;
  QVector<QPointF> m_newest;
  LabelCache m_labels;  // tick labels, laid out once
};
