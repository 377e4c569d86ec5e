/*
 * Builds the status bar's panes and refreshes them from the shared state, the receive path, the
 * link and the session each time step() is called. The constructor renders the status images once
 * into m_images, which the glyph panes and the link button use by index. step() works out
 * staleness, the last second of errors, the byte counters with any send backlog, the voltage and
 * the armed state, and rebuilds texts or visibility only where they changed. showLink and
 * setLinkStateImage are called from outside when the link opens, closes or changes quality.
 */
#include "StatusBar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

#include "AppState.h"
#include "GlyphStatus.h"
#include "LinkController.h"
#include "LocalNumbers.h"
#include "NumberFormat.h"
#include "ReceivePath.h"
#include "SessionControl.h"
#include "StatusLabel.h"
#include "UpgradeHold.h"

StatusBar::StatusBar(AppState& state, ReceivePath& receive, LinkController& link,
                     SessionControl& session, QWidget* parent)
    : QWidget(parent), m_state(state), m_receive(receive), m_link(link), m_session(session) {
  setObjectName("RzStatusBar1");
  // The status images, by index: 0/1 link closed/open, 2/3 link quality poor/good, 4 and 6 the
  // red state dot, 5 and 7 the green one, 8 GPS, 9 spare, 10 battery, 11 clear.
  for (const char* n :
       {"status_link_closed", "status_link_open", "status_signal_poor", "status_signal_good",
        "status_red", "status_green", "status_red", "status_green", "status_gps", "status_spare",
        "status_battery", "status_clear"}) {
    // Each SVG is drawn into 50 × 50 pixels marked as device pixel ratio 2, so it shows at 25 × 25
    // logical pixels and stays sharp on dense screens; the list order fixes the indices used
    // below.
    QSvgRenderer r(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(n)));
    QPixmap pm(50, 50);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    r.render(&p);
    p.end();
    pm.setDevicePixelRatio(2.0);
    m_images << pm;
  }
  setAttribute(Qt::WA_StyledBackground, true);
  setFixedHeight(28);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(4, 0, 4, 0);
  lay->setSpacing(8);
  auto glyph = [this](const char* name, int image, const QString& caption, const QString& tip) {
    // Glyphs get a pointer to m_images, which is why the list is filled completely before the
    // first glyph is made.
    auto* g = new GlyphStatus(&m_images, this);
    g->setObjectName(QLatin1String(name));
    g->setImageIndex(image);
    g->setCaption(caption);
    g->setToolTip(tip);
    return g;
  };
  auto button = [this](const char* name, const QString& text, int image, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(QIcon(m_images.value(image)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    return b;
  };
  // Every pane says what it is.
  m_noData = new QLabel(QStringLiteral("无数据"), this);
  m_noData->setObjectName("lbl_nodata");
  m_noData->setStyleSheet(QStringLiteral("color:#8a8f98;font-weight:bold;"));
  m_noData->setToolTip(QStringLiteral(
      "没有正在接收的遥测：串口未打开或已断开、固件升级中，或超过1秒没有收到数据帧"));
  m_noData->hide();
  m_armed = glyph("RzGlyphStatus_armed", 4, QStringLiteral("锁定"),
                  QStringLiteral("飞控解锁状态（来自STATUS帧）"));
  m_voltage = glyph("RzGlyphStatus_votage", 10, QStringLiteral("0.0V"),
                    QStringLiteral("飞控电池电压（来自POWER帧）"));
  auto* gps = glyph("RzGlyphStatus8", 8, QStringLiteral("GPS"), QStringLiteral("GPS"));
  auto* fix = new StatusLabel(QStringLiteral("STA:\nSvNo:10"), this);
  fix->setObjectName("RzLabel3");
  fix->setToolTip(QStringLiteral("GPS定位状态和卫星数"));
  auto* clear = button("btn_clear", QStringLiteral("清除缓存"), 11,
                       QStringLiteral("清空收发计数、接收区和波形"));
  connect(clear, &QToolButton::clicked, this, &StatusBar::clearClicked);
  m_linkState = glyph("RzGlyphStatus2", 2, QStringLiteral("链接状态"), QStringLiteral("链接状态"));
  auto* rxtxSpare = new QLabel(this);
  rxtxSpare->setObjectName("lbl_rxtx");
  m_errors = glyph("RzGlyphStatus_dataerror", 7, QStringLiteral("误码"),
                   QStringLiteral("误码：绿色表示数据帧正常"));
  m_rxtx = new StatusLabel(QStringLiteral("RX:0\rTX:0"), this);
  m_rxtx->setObjectName("RzLabel_rxtx");
  m_rxtx->setMinimumWidth(90);
  m_rxtx->setDrawInterval(250);  // counters: four new figures a second are enough to read
  m_rxtx->setToolTip(QStringLiteral("RX：收到的字节数　TX：发出的字节数"));
  m_csv = new QLabel(QStringLiteral("● CSV"), this);
  m_csv->setObjectName("lbl_csv_rec");
  m_csv->setStyleSheet(QStringLiteral("color:#1f7a3a;font-weight:bold;"));
  m_csv->setToolTip(QStringLiteral("EXCEL页正在写入CSV文件"));
  m_csv->hide();
  auto* linkSpare = new QLabel(this);
  linkSpare->setObjectName("lbl_linksta");
  m_linkType = new StatusLabel(QStringLiteral("COM:#\rBAUD:#"), this);
  m_linkType->setObjectName("RzLabel_linktype");
  m_linkType->setMinimumWidth(110);
  m_linkType->setToolTip(QStringLiteral("当前串口和波特率"));
  m_linkButton =
      button("btn_link", QStringLiteral("打开连接"), 0, QStringLiteral("打开或断开串口连接"));
  m_linkButton->setMinimumWidth(100);
  connect(m_linkButton, &QToolButton::clicked, this, &StatusBar::linkClicked);
  // Left group, then a stretch that pushes the remaining panes to the right edge; the session's
  // record indicator sits between the byte counters and the CSV mark.
  for (QWidget* w :
       {static_cast<QWidget*>(m_noData), static_cast<QWidget*>(m_armed),
        static_cast<QWidget*>(m_voltage), static_cast<QWidget*>(gps), static_cast<QWidget*>(fix)})
    lay->addWidget(w);
  lay->addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(clear), static_cast<QWidget*>(m_linkState),
                     static_cast<QWidget*>(rxtxSpare), static_cast<QWidget*>(m_errors),
                     static_cast<QWidget*>(m_rxtx), session.buildRecordIndicator(this),
                     static_cast<QWidget*>(m_csv), static_cast<QWidget*>(linkSpare),
                     static_cast<QWidget*>(m_linkType), static_cast<QWidget*>(m_linkButton)})
    lay->addWidget(w);
}

bool StatusBar::telemetryStale() const {
  // The checks run in order: upgrade or boot loader first, then a closed link without a replay,
  // then no good frame ever; a replay with the link closed passes the second test.
  if (upgradeRunning() || m_state.boot.BOOT_LINK_STATE != 0) return true;
  const bool replaying = m_session.isReplaying();
  if (!m_link.isOpen() && !replaying) return true;
  const QElapsedTimer& lastGood = m_receive.lastGoodFrame();
  if (!lastGood.isValid()) return true;
  // A paused replay shows its moment as it was, not as stale.
  if (replaying && !m_session.isPlaying()) return false;
  // During live reception or a playing replay, more than 1000 ms without a good frame is stale;
  // exactly 1000 ms still counts as fresh.
  return lastGood.elapsed() > 1000;
}

void StatusBar::step() {
  // The error light counts real errors only (bytes a MAVLink message took are none) and stays
  // red for a second after one, so that a single bad frame is seen.
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  // takeStepErrors gives the errors since the previous step; only nonzero counts are kept, each
  // with its time.
  if (const int64_t errors = m_receive.takeStepErrors(); errors > 0)
    m_errorHistory.emplace_back(nowMs, errors);
  // Example: 3 errors at 0 ms and 2 at 500 ms sum to 5 at 700 ms, to 2 at 1100 ms and to 0 from
  // 1501 ms on, when the light turns green if a good frame has been seen.
  while (!m_errorHistory.empty() && nowMs - m_errorHistory.front().first > 1000)
    m_errorHistory.pop_front();
  int64_t lastSecond = 0;
  for (const auto& e : m_errorHistory) lastSecond += e.second;
  // isHidden() equal to the flag means the mark disagrees with it, so visibility is set only when
  // that changes.
  if (m_csv->isHidden() == m_state.CSV_WRITE_ENABLE) m_csv->setVisible(m_state.CSV_WRITE_ENABLE);
  const bool stale = telemetryStale();
  m_state.DATA_STALE = stale;
  // The light is also red while no good frame has ever arrived.
  const bool red = lastSecond > 0 || !m_receive.lastGoodFrame().isValid();
  m_errors->setImageIndex(red ? 6 : 7);
  // Texts are made only when what they say changed: the step runs twenty times a second.
  const std::array<int64_t, 3> errorCounts{lastSecond, m_receive.sumErrorCount(),
                                           m_receive.unknownByteCount()};
  // The -1 start values never match real counts, so the first step always sets the tip.
  if (errorCounts != m_shownErrorCounts) {
    m_shownErrorCounts = errorCounts;
    m_errors->setToolTip(
        QStringLiteral("误码：最近1秒%1个错误\n累计：校验错误的数据帧%2个，无法识别的字节%3个")
            .arg(errorCounts[0])
            .arg(errorCounts[1])
            .arg(errorCounts[2]));
  }
  // Stale values stay readable but grey, beside a plain "无数据"; fresh frames bring them back.
  if (m_noData->isHidden() != !stale) {
    m_noData->setVisible(stale);
    for (QWidget* pane : {static_cast<QWidget*>(m_armed), static_cast<QWidget*>(m_voltage),
                          static_cast<QWidget*>(m_errors)})
      pane->setEnabled(!stale);
  }
  const LinkServices& link = m_link.services();
  QString rxtx = QStringLiteral("RX:%1\rTX:%2").arg(m_receive.RX_BYTES).arg(link.TX_BYTES.load());
  // A backlog worth mentioning: the peer reads slower than we send, or not at all.
  const qint64 waiting = link.queuedBytes();
  // The figure is whole KiB rounded down, so 70000 waiting bytes show as 68K; below 64 KiB it
  // appears only when the link reports a backlog.
  if (waiting >= 64 * 1024 || link.backlogged())
    rxtx += QStringLiteral(" (待发%1K)").arg(waiting / 1024);
  m_rxtx->setText(rxtx);
  const float volts = m_state.tele.PLANE_VOTAGE;
  const QString separator = QLocale().decimalPoint();
  // The NaN start value never compares equal, so the first step always sets the caption; a change
  // of the locale's decimal point redraws it even with the same volts.
  if (!(volts == m_shownVolts) || separator != m_shownSeparator) {
    m_shownVolts = volts;
    m_shownSeparator = separator;
    m_voltage->setCaption(orv::localNumber(orv::formatFixed(volts, 1)) + "V");
  }
  const bool armed = m_state.tele.FLY_ARMED;
  // Image 5 is the green dot and 4 the red one.
  m_armed->setImageIndex(armed ? 5 : 4);
  m_armed->setCaption(armed ? QStringLiteral("解锁") : QStringLiteral("锁定"));
}

void StatusBar::showLink(bool open, const QString& port, const QString& baud) {
  // Image 1 is the open-link picture, 0 the closed one; a closed link shows "#" for port and rate.
  m_linkButton->setIcon(QIcon(m_images.value(open ? 1 : 0)));
  m_linkButton->setText(open ? QStringLiteral("断开连接") : QStringLiteral("打开连接"));
  m_linkType->setText(open ? "COM:" + port + "\rBAUD:" + baud : QStringLiteral("COM:#\rBAUD:#"));
}

void StatusBar::setLinkStateImage(int image) { m_linkState->setImageIndex(image); }
