/*
 * Builds the borderless window's title bar: a logo, a title, a clickable scrolling banner and the
 * move, maximise and close buttons, plus a tray icon that restores the window. One event filter
 * serves the bar itself, the frame and the move and maximise buttons. It turns presses near the
 * frame's edges into system resizes, presses on the bar or the move button into system moves, and
 * presses on maximise into a toggle. showLine and bannerTimer share m_banner and use its interval
 * as a state flag: 1 means a line was just set, and 5000 means a line is standing still.
 */
#include "TitleBar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "LinkServices.h"
#include "MakerLinks.h"
#include "Marquee.h"

TitleBar::TitleBar(QWidget& window, QWidget& frame)
    : QWidget(&frame), m_window(window), m_frame(frame) {
  setObjectName("RzStatusBar_top");
  setAttribute(Qt::WA_StyledBackground, true);
  // The extra kEdge pixels match the top layout margin set below, so the 28-pixel buttons sit
  // under the resize strip, not inside it.
  setFixedHeight(28 + kEdge);
  installEventFilter(this);
  // Mouse tracking lets the frame get MouseMove without a button held, so the filter can change
  // the cursor shape on hover.
  frame.setMouseTracking(true);
  frame.installEventFilter(this);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(4, kEdge, 0, 0);
  lay->setSpacing(6);
  auto* logo = new QLabel(this);
  logo->setPixmap(QIcon(QStringLiteral(":/icons/app_logo.svg")).pixmap(20, 20));
  auto* title = new QLabel(QStringLiteral("ORVEX地面站V4      "), this);
  title->setObjectName("RzGlyphStatus1");
  m_marquee = new Marquee(this);
  m_marquee->setObjectName("RzMarqueeStatus1");
  m_marquee->setFixedWidth(435);
  m_marquee->setToolTip(QStringLiteral("ORVEX广告条"));
  m_marquee->setCaption(QStringLiteral("ORVEX地面站   更多资料->") + orv::makerWebUrl() + "   " +
                        orv::makerShopUrl());
  m_marquee->setScrolling(true);
  // A click on the banner opens only the web address, whatever caption is showing.
  connect(m_marquee, &Marquee::clicked, this, [] { OpenUrl(orv::makerWebUrl()); });
  auto button = [this](const char* name, const char* icon, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(20, 20));
    return b;
  };
  m_move = button("TRzToolButton_move", "chrome_move", QStringLiteral("移动窗口"));
  m_max = button("TRzToolButton_max", "chrome_max", QStringLiteral("最大化"));
  auto* close = button("TRzToolButton_close", "chrome_close", QStringLiteral("关闭程序"));
  // Move and maximise act on the press through the filter; close uses clicked, so it fires on
  // release.
  m_move->installEventFilter(this);
  m_max->installEventFilter(this);
  connect(close, &QToolButton::clicked, &window, &QWidget::close);
  lay->addWidget(logo);
  lay->addWidget(title);
  lay->addWidget(m_marquee);
  lay->addStretch(1);
  lay->addWidget(m_move);
  lay->addWidget(m_max);
  lay->addWidget(close);

  // The tray icon brings the window back.
  auto* tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/app_logo.svg")), this);
  tray->setObjectName("RzTrayIcon_main");
  tray->setToolTip(QStringLiteral("ORVEX地面站v4"));
  // Only a plain Trigger activation restores the window; every other activation reason is ignored.
  connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why != QSystemTrayIcon::Trigger) return;
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
  });
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray->show();

  // The timer is not started here, so the first caption scrolls until showLine is called.
  m_banner = new QTimer(this);
  m_banner->setObjectName("tim_listItem2");
  m_banner->setInterval(5000);
  connect(m_banner, &QTimer::timeout, this, &TitleBar::bannerTimer);
}

QString TitleBar::defaultCaption() {
  return QStringLiteral("ORVEX地面站   更多资料->ORVEX官网:") + orv::makerWebUrl();
}

// Worked case: showLine sets interval 1, and bannerTimer fires almost at once and sees 1. It
// freezes the line and rearms for 5000 ms. After that it sees 5000 and restores the default
// caption. A second call during the wait resets the five seconds.
void TitleBar::showLine(const QString& text) {
  m_marquee->setCaption(text);
  m_banner->setInterval(1);
  m_banner->start();
}

void TitleBar::bannerTimer() {
  // A QTimer repeats unless stopped; stopping here makes each branch decide alone whether it fires
  // again.
  m_banner->stop();
  if (m_banner->interval() == 1) {
    // A log line stands still in the banner for five seconds.
    m_marquee->setScrolling(false);
    m_banner->setInterval(5000);
    m_banner->start();
  } else {
    m_marquee->setCaption(defaultCaption());
    m_marquee->setScrolling(true);
  }
}

// pos is in frame coordinates, and the bands are inclusive, so x from 0 to 5 counts as left.
// Example: on an 800x600 frame, (3, 597) gives LeftEdge|BottomEdge. Left and top win if the frame
// is narrower than two bands.
Qt::Edges TitleBar::edgesAt(const QPoint& pos) const {
  Qt::Edges e;
  if (pos.x() <= kEdge)
    e |= Qt::LeftEdge;
  else if (pos.x() >= m_frame.width() - kEdge)
    e |= Qt::RightEdge;
  if (pos.y() <= kEdge)
    e |= Qt::TopEdge;
  else if (pos.y() >= m_frame.height() - kEdge)
    e |= Qt::BottomEdge;
  return e;
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
  // The native handle can be null before the window is first shown; in that case presses fall
  // through without moving or resizing.
  QWindow* handle = m_window.windowHandle();
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (watched == &m_frame && (event->type() == QEvent::MouseMove || press)) {
    auto* me = static_cast<QMouseEvent*>(event);
    const Qt::Edges e = edgesAt(me->position().toPoint());
    if (!press) {
      if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge))
        m_frame.setCursor(Qt::SizeFDiagCursor);
      else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge))
        m_frame.setCursor(Qt::SizeBDiagCursor);
      else if (e == Qt::LeftEdge || e == Qt::RightEdge)
        m_frame.setCursor(Qt::SizeHorCursor);
      else if (e == Qt::TopEdge || e == Qt::BottomEdge)
        m_frame.setCursor(Qt::SizeVerCursor);
    } else if (me->button() == Qt::LeftButton && e && handle) {
      handle->startSystemResize(e);
      return true;
    }
  }
  if ((watched == this || watched == m_move) && press) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && handle) {
      if (watched == this) {
        // The outer five pixels of the bar still resize the window.
        const Qt::Edges e = edgesAt(mapTo(&m_frame, me->position().toPoint()));
        if (e) {
          handle->startSystemResize(e);
          return true;
        }
      }
      // The move button skips the edge test and always moves.
      handle->startSystemMove();
      return true;
    }
  }
  // Any mouse button toggles maximise, and returning true keeps the press from the button itself.
  if (watched == m_max && press) {
    if (m_window.isMaximized())
      m_window.showNormal();
    else
      m_window.showMaximized();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
