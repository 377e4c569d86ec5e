#include "PidSpinBox.h"

#include <algorithm>

PidSpinBox::PidSpinBox(QWidget* parent) : QSpinBox(parent) {
  setRange(kReadBackMin, kTypedMax);
  setValue(0);
  setAlignment(Qt::AlignCenter);
}

void PidSpinBox::stepBy(int steps) {
  // Stepping never takes a value below 0; a negative read-back may only step up toward it.
  const int low = std::min(value(), kTypedMin);
  setValue(std::clamp(value() + steps, low, kTypedMax));
}

QAbstractSpinBox::StepEnabled PidSpinBox::stepEnabled() const {
  StepEnabled e = StepNone;
  if (value() < kTypedMax) e |= StepUpEnabled;
  if (value() > kTypedMin) e |= StepDownEnabled;
  return e;
}

QValidator::State PidSpinBox::validate(QString& text, int& pos) const {
  const QValidator::State s = QSpinBox::validate(text, pos);
  // A typed negative is never taken; while the text still shows one (a read-back being
  // edited) it stays editable and reverts if it is left negative.
  if (s == QValidator::Acceptable && valueFromText(text) < kTypedMin)
    return QValidator::Intermediate;
  return s;
}
