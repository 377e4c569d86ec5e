/*
 * Paints a 14-by-14 status dot for one PID row and keeps its tooltip in step with three pieces of
 * state: the frame state, whether the row was edited since it was last written, and a mismatch
 * detail. Each setter returns early when nothing changes; otherwise it rebuilds the tooltip and
 * repaints. The modified flag overrides the state's colour and text. A move to Sending or Pending
 * clears it. The static colorOf and textOf give the legend the same mapping that painting uses.
 */
#include "PidRowIndicator.h"

#include <QPainter>

namespace {

// Idle and Skipped return an invalid QColor. paintEvent draws that as a grey outline instead of a
// filled dot, so the two differ only in their tooltip text.
QColor stateColor(PidFrameState s) {
  switch (s) {
    case PidFrameState::Pending:
      return QColor(0xB8, 0xBE, 0xC6);
    case PidFrameState::Sending:
      return QColor(0xF0, 0xA0, 0x30);
    case PidFrameState::Acked:
      return QColor(0x3B, 0xA5, 0x5C);
    case PidFrameState::Failed:
      return QColor(0xD9, 0x53, 0x4F);
    case PidFrameState::Idle:
    case PidFrameState::Skipped:
      break;
  }
  return QColor();
}

QString stateText(PidFrameState s) {
  switch (s) {
    case PidFrameState::Idle:
      return QStringLiteral("尚未写入");
    case PidFrameState::Pending:
      return QStringLiteral("等待写入");
    case PidFrameState::Sending:
      return QStringLiteral("正在写入，等待飞控确认");
    case PidFrameState::Acked:
      return QStringLiteral("已写入，飞控已确认");
    case PidFrameState::Failed:
      return QStringLiteral("写入失败：飞控未确认");
    case PidFrameState::Skipped:
      return QStringLiteral("未写入：前面的数据帧写入失败");
  }
  return {};
}

}  // namespace

QColor PidRowIndicator::modifiedColor() { return QColor(0x2F, 0x6F, 0xD6); }
QColor PidRowIndicator::colorOf(PidFrameState s) { return stateColor(s); }
QString PidRowIndicator::textOf(PidFrameState s) { return stateText(s); }

void PidRowIndicator::setModified(bool on) {
  if (on == m_modified) return;
  m_modified = on;
  updateToolTip();
  update();
}

PidRowIndicator::PidRowIndicator(QWidget* parent) : QWidget(parent) {
  // Fixes the widget at sizeHint's 14 by 14 pixels, which the insets in paintEvent are sized for.
  setFixedSize(sizeHint());
  updateToolTip();
}

void PidRowIndicator::setState(PidFrameState state) {
  if (state == m_state) return;
  m_state = state;
  // What goes on the wire now is what the boxes show: the edit is being written.
  if (state == PidFrameState::Sending || state == PidFrameState::Pending) m_modified = false;
  updateToolTip();
  update();
}

void PidRowIndicator::setMismatch(const QString& detail) {
  if (detail == m_mismatch) return;
  m_mismatch = detail;
  updateToolTip();
  update();
}

void PidRowIndicator::updateToolTip() {
  // A modified row's tooltip replaces the state text entirely. The mismatch detail is appended on
  // its own line either way.
  QString tip = m_modified ? QStringLiteral("已修改，尚未写入飞控") : stateText(m_state);
  if (!m_mismatch.isEmpty()) tip += QStringLiteral("\n读回的值与写入的值不同：") + m_mismatch;
  setToolTip(tip);
}

void PidRowIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 3.5-pixel inset on each side leaves a 7-pixel dot in the 14-pixel widget. The mismatch ring
  // is inset only 0.9 pixels, so it circles the dot with a gap between them.
  const QRectF dot = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
  const QColor fill = m_modified ? modifiedColor() : stateColor(m_state);
  if (fill.isValid()) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
  } else {
    p.setPen(QPen(QColor(0xB8, 0xBE, 0xC6), 1.2));
    p.setBrush(Qt::NoBrush);
  }
  p.drawEllipse(dot);
  if (!m_mismatch.isEmpty()) {
    p.setPen(QPen(QColor(0xE6, 0x7E, 0x22), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(0.9, 0.9, -0.9, -0.9));
  }
}
