#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>

class QToolButton;
class WaveChart;

/// Borrows a chart into a full-screen window and gives it back, in its old place, when the
/// window closes (Esc or its close button).
class ChartFullScreenHost : public QWidget {
  Q_OBJECT
 public:
  explicit ChartFullScreenHost(WaveChart* chart);
  /// Puts the chart back where it came from.
  void giveBack();
  /// The chart is being destroyed: nothing is to be given back.
  void forget() { m_chart = nullptr; }

 signals:
  void closing();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QPointer<WaveChart> m_chart;
  QPointer<QWidget> m_home;
  QPointer<QWidget> m_placeholder;
  QRect m_homeGeometry;
  QToolButton* m_close = nullptr;
};
