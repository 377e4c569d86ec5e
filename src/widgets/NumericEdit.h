#pragma once
#include <QDoubleSpinBox>

/// A numeric box with a display format in the classic picture style: "0" (integer), "0.00"
/// (fixed decimals), ",0" (thousands separators), ",0;(,0)" (negatives in brackets),
/// "##0.00". The value keeps its full precision; only the text is rounded.
class NumericEdit : public QDoubleSpinBox {
  Q_OBJECT
 public:
  explicit NumericEdit(QWidget* parent = nullptr);
  void setDisplayFormat(const QString& format);
  QString displayFormat() const { return m_format; }
  /// Integer value, rounded half to even.
  int intValue() const;

  QString textFromValue(double value) const override;
  double valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& pos) const override;

 private:
  QString m_format = QStringLiteral("0");
  int m_decimalsShown = 0;
  bool m_thousands = false;
  bool m_bracketNegatives = false;
};
