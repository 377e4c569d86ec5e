#pragma once
#include <QSpinBox>

/// A PID value box: the user types and steps whole numbers 0 … 65535, while a read-back from
/// the flight controller (signed 16-bit) may also show −32768 … −1. A negative value goes back
/// out in the same 16-bit form, so a read-back that is written again is unchanged.
class PidSpinBox : public QSpinBox {
  Q_OBJECT
 public:
  static constexpr int kTypedMin = 0;
  static constexpr int kTypedMax = 65535;
  static constexpr int kReadBackMin = -32768;

  explicit PidSpinBox(QWidget* parent = nullptr);

  void stepBy(int steps) override;
  QValidator::State validate(QString& text, int& pos) const override;

 protected:
  StepEnabled stepEnabled() const override;
};
