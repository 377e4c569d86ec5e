#pragma once
#include <QAbstractButton>

/// An on/off slider switch: a rounded track with a knob and the caption "On" or "Off".
/// Checkable; a click or Space toggles it.
class OnOffSlider : public QAbstractButton {
  Q_OBJECT
 public:
  explicit OnOffSlider(QWidget* parent = nullptr);
  bool isOn() const { return isChecked(); }
  void setOn(bool on) { setChecked(on); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};
