#pragma once
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <deque>
#include <limits>
#include <utility>

struct AppState;
class GlyphStatus;
class LinkController;
class QLabel;
class QToolButton;
class ReceivePath;
class SessionControl;
class StatusLabel;

/// The status bar under the pages: armed state, battery, GPS, the clear button, link quality,
/// the error light, byte counters, the recording indicators, the open link and its button. It
/// only shows; step() brings it up to date (the window's 50 ms status step).
class StatusBar : public QWidget {
  Q_OBJECT
 public:
  StatusBar(AppState& state, ReceivePath& receive, LinkController& link, SessionControl& session,
            QWidget* parent = nullptr);

  /// The telemetry on screen is not live: no link (nor a playing replay), the boot loader is
  /// at work, or no good frame came for more than a second.
  bool telemetryStale() const;
  void step();
  /// Shows the link as open (with its port and rate) or closed.
  void showLink(bool open, const QString& port, const QString& baud);
  void setLinkStateImage(int image);

 signals:
  void clearClicked();
  void linkClicked();

 private:
  QList<QPixmap> m_images;  // the status images, by index
  AppState& m_state;
  ReceivePath& m_receive;
  LinkController& m_link;
  SessionControl& m_session;
  GlyphStatus* m_armed = nullptr;
  GlyphStatus* m_voltage = nullptr;
  GlyphStatus* m_linkState = nullptr;
  GlyphStatus* m_errors = nullptr;
  QLabel* m_noData = nullptr;
  QLabel* m_csv = nullptr;
  StatusLabel* m_rxtx = nullptr;
  StatusLabel* m_linkType = nullptr;
  QToolButton* m_linkButton = nullptr;
  std::deque<std::pair<qint64, int64_t>> m_errorHistory;  // (ms, errors) of the last second
  std::array<int64_t, 3> m_shownErrorCounts{-1, -1, -1};  // what the error tip tells
  float m_shownVolts = std::numeric_limits<float>::quiet_NaN();
  QString m_shownSeparator;
};
