#pragma once
#include <QColor>
#include <QProgressBar>

/// A horizontal percentage bar drawn with a two-colour gradient and its percentage as text.
/// Values outside 0 … 100 show as an empty or a full bar.
class GradientBar : public QProgressBar {
  Q_OBJECT
 public:
  explicit GradientBar(QWidget* parent = nullptr);
  void setPercent(int percent);
  void setColours(const QColor& from, const QColor& to);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_from{80, 160, 255};
  QColor m_to{20, 90, 200};
};
