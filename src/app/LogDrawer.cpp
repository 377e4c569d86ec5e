/*
 * Builds the drawer as a row of two parts: a panel 260 pixels wide holding the read-only log and
 * two link buttons, and a 12-pixel hot spot that toggles the panel. The hot spot's arrow shows
 * which way the panel will move. addLine hands text to the LogPanel and then scrolls so the newest
 * line is in view.
 */
#include "LogDrawer.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "LinkServices.h"
#include "LogPanel.h"
#include "MakerLinks.h"

LogDrawer::LogDrawer(QWidget* parent) : QWidget(parent) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  m_panel = new QWidget(this);
  m_panel->setObjectName("RzSizePanel1");
  // A plain QWidget paints a style-sheet background only with this attribute, so the panel's
  // styled look depends on it.
  m_panel->setAttribute(Qt::WA_StyledBackground, true);
  m_panel->setFixedWidth(260);
  auto* v = new QVBoxLayout(m_panel);
  v->setContentsMargins(4, 4, 4, 4);
  m_log = new LogPanel(m_panel);
  m_log->setObjectName("RzRichEdit_log");
  m_log->setReadOnly(true);
  m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->addWidget(m_log, 1);
  // The helper captures by reference and runs only inside the constructor; each button's click
  // slot copies url, so the slot stays valid after the constructor returns.
  auto link = [&](const char* name, const QString& text, const char* icon, const QString& url) {
    auto* b = new QToolButton(m_panel);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(32, 32));
    b->setMinimumHeight(44);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(b, &QToolButton::clicked, this, [url] { OpenUrl(url); });
    v->addWidget(b);
  };
  link("RzToolButton1", QStringLiteral("ORVEX淘宝"), "shop", orv::makerShopUrl());
  link("RzToolButton2", QStringLiteral("ORVEX官网"), "web", orv::makerWebUrl());
  m_panel->hide();  // closed at start; its hot spot opens it
  m_hotspot = new QToolButton(this);
  m_hotspot->setObjectName("RzSizePanel1_hotspot");
  m_hotspot->setFixedWidth(12);
  m_hotspot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  m_hotspot->setText(QStringLiteral("›"));
  m_hotspot->setToolTip(QStringLiteral("日志"));
  connect(m_hotspot, &QToolButton::clicked, this, [this] {
    // After the toggle the arrow reads "‹" while the panel is open and "›" while it is closed.
    m_panel->setVisible(!m_panel->isVisible());
    m_hotspot->setText(m_panel->isVisible() ? QStringLiteral("‹") : QStringLiteral("›"));
  });
  h->addWidget(m_panel);
  h->addWidget(m_hotspot);
}

void LogDrawer::addLine(const QString& text) {
  m_log->addLine(text);
  // Jumping to the maximum shows the newest line, even if the user had scrolled up to read older
  // ones.
  m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}
