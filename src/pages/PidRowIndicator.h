#pragma once
#include <QWidget>
#include <array>
#include <optional>

#include "PidUpload.h"

/// A small dot beside a PID row: grey while waiting, amber while its frame is on the wire,
/// green when the flight controller confirmed it, red when it failed, blue once a value was
/// edited and not written since. A ring marks a row whose read-back differs from the values
/// last written; the tooltip says what differs.
class PidRowIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit PidRowIndicator(QWidget* parent = nullptr);

  PidFrameState state() const { return m_state; }
  void setState(PidFrameState state);
  bool mismatch() const { return !m_mismatch.isEmpty(); }
  /// A value of the row was edited after the last write or read: the row is not on the board.
  bool modified() const { return m_modified; }
  void setModified(bool on);
  /// The colour and the text of each look, for the legend on the page.
  static QColor modifiedColor();
  static QColor colorOf(PidFrameState s);
  static QString textOf(PidFrameState s);
  /// An empty text clears the mark; otherwise it says what differs.
  void setMismatch(const QString& detail);

  QSize sizeHint() const override { return {14, 14}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void updateToolTip();

  PidFrameState m_state = PidFrameState::Idle;
  QString m_mismatch;
  bool m_modified = false;
};
