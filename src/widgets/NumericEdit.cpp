/*
 * Shows a spin box value as text shaped by a picture-style format, while the value keeps at least
 * six decimals. setDisplayFormat turns the format into a decimal count, a thousands flag and a
 * bracket flag. textFromValue builds the text from these, and valueFromText and validate undo it
 * by stripping brackets and commas before converting.
 */
#include "NumericEdit.h"

#include <QLineEdit>
#include <cmath>

NumericEdit::NumericEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  setDecimals(6);
  setButtonSymbols(QAbstractSpinBox::NoButtons);
  setAlignment(Qt::AlignCenter);
  setKeyboardTracking(false);
  setRange(-1e15, 1e15);
}

void NumericEdit::setDisplayFormat(const QString& format) {
  m_format = format;
  QString positive = format.section(';', 0, 0);
  // For example, ",0;(,0)" sets brackets; ",0" and "0;-0" do not.
  m_bracketNegatives = format.contains(';') && format.section(';', 1, 1).startsWith('(');
  m_thousands = positive.contains(',');
  const int dot = positive.indexOf('.');
  // Counts the characters after the dot, so "##0.00" gives 2. setDecimals follows when this
  // exceeds 6, so the stored value is never rounded below what is shown.
  m_decimalsShown = dot < 0 ? 0 : positive.size() - dot - 1;
  setDecimals(qMax(6, m_decimalsShown));
  // The value did not change, so the text must be rewritten here.
  lineEdit()->setText(textFromValue(value()));
}

int NumericEdit::intValue() const { return static_cast<int>(std::nearbyint(value())); }

QString NumericEdit::textFromValue(double v) const {
  const bool neg = v < 0;
  QString body = QString::number(std::fabs(v), 'f', m_decimalsShown);
  if (m_thousands) {
    const int dot = body.indexOf('.');
    int intEnd = dot < 0 ? body.size() : dot;
    // Inserts commas from the right. For example, "1234567.5" becomes "1234,567.5" and then
    // "1,234,567.5".
    for (int i = intEnd - 3; i > 0; i -= 3) body.insert(i, ',');
  }
  // A negative that rounds to zero shows unsigned: -0.004 with 2 decimals gives "0.00".
  if (!neg || body.toDouble() == 0.0) return body;
  return m_bracketNegatives ? "(" + body + ")" : "-" + body;
}

double NumericEdit::valueFromText(const QString& text) const {
  QString t = text.trimmed();
  bool neg = false;
  if (t.startsWith('(') && t.endsWith(')')) {
    neg = true;
    t = t.mid(1, t.size() - 2);
  }
  t.remove(',');
  double v = t.toDouble();
  return neg ? -v : v;
}

QValidator::State NumericEdit::validate(QString& text, int&) const {
  QString t = text.trimmed();
  if (t.isEmpty() || t == "-" || t == "(" || t == ".") return QValidator::Intermediate;
  if (t.startsWith('(')) t = t.mid(1);
  if (t.endsWith(')')) t.chop(1);
  t.remove(',');
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return QValidator::Invalid;
  if (v < minimum() || v > maximum()) return QValidator::Intermediate;
  return QValidator::Acceptable;
}
