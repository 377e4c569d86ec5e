// Layout of the main window: title bar, log drawer, page tabs, replay bar, status bar.
#include <QFile>
#include <QVBoxLayout>

#include "LogDrawer.h"
#include "MainWindow.h"
#include "PageControl.h"
#include "SessionControl.h"
#include "StatusBar.h"
#include "TitleBar.h"

namespace {

// Icons are read from the compiled-in resources as :/icons/<name>.svg, so the tab tables below
// give only the name.
QIcon svgIcon(const QString& name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(name)); }

// Describes one tab: the sheet's object name, which other code looks up, the caption shown on the
// tab, and the icon name.
struct Tab {
  const char* sheet;
  const char* caption;
  const char* icon;
};

// Each sheet gets a vertical layout with no margins, so whatever is later placed in it fills the
// sheet. Tabs are appended, so a table's order is also the order of the tab indices.
void addTabs(PageControl* tabs, const Tab* begin, const Tab* end) {
  for (const Tab* t = begin; t != end; ++t) {
    auto* sheet = new QWidget(tabs);
    sheet->setObjectName(QLatin1String(t->sheet));
    sheet->setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    tabs->addTab(sheet, svgIcon(QLatin1String(t->icon)), QString::fromUtf8(t->caption));
  }
}

}  // namespace

// m_session, m_receive and m_link are dereferenced here, so they must be created before this runs.
// Without the style sheet resource, the window keeps Qt's default look.
void MainWindow::buildUi() {
  QFile style(QStringLiteral(":/text/main.qss"));
  if (style.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(style.readAll()));
  setWindowIcon(svgIcon("app_logo"));
  setMinimumSize(800, 500);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QWidget(this);
  frame->setObjectName("RzPanel_main");
  outer->addWidget(frame);
  auto* main = new QVBoxLayout(frame);
  // TitleBar::kEdge pixels are left on the sides and at the bottom; the title bar itself starts at
  // the top edge.
  main->setContentsMargins(TitleBar::kEdge, 0, TitleBar::kEdge, TitleBar::kEdge);
  main->setSpacing(0);
  m_titleBar = new TitleBar(*this, *frame);
  main->addWidget(m_titleBar);
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  m_log = new LogDrawer(frame);
  body->addWidget(m_log);
  m_tabs = new PageControl(frame);
  m_tabs->setObjectName("RzPageControl_form");
  // A stretch of 1 gives the tabs all the width that the log drawer leaves.
  body->addWidget(m_tabs, 1);
  main->addLayout(body, 1);
  main->addWidget(m_session->buildReplayBar(frame));
  m_statusBar = new StatusBar(m_state, *m_receive, *m_link, *m_session, frame);
  main->addWidget(m_statusBar);

  const Tab mainTabs[] = {{"TabSheet_rx1", "基本收发", "tab_rx1"},
                          {"TabSheet_rx2", "高级收码", "tab_rx2"},
                          {"TabSheet_wave", "数据波形", "tab_wave"},
                          {"TabSheet_wave3", "定时波形", "tab_wave3"},
                          {"TabSheet_state", "飞控状态", "tab_state"},
                          {"TabSheet_set", "飞控设置", "tab_set"},
                          {"TabSheet_control", "飞行控制", "tab_control"},
                          {"TabSheet_excel", "EXCEL", "tab_excel"},
                          {"TabSheet_other", "其他功能", "tab_other"},
                          {"TabSheet_config", "程序设置", "tab_config"}};
  addTabs(m_tabs, std::begin(mainTabs), std::end(mainTabs));
  // Index 8 is the ninth entry of mainTabs, TabSheet_other; any reordering of mainTabs must keep
  // this index in step.
  QWidget* other = m_tabs->widget(8);
  auto* otherTabs = new PageControl(other);
  otherTabs->setObjectName("RzPageControl_otherfun");
  other->layout()->addWidget(otherTabs);
  const Tab others[] = {{"TabSheet_wave2", "二维波形", "tab_wave2"},
                        {"TabSheet_help", "帮助信息", "tab_help"},
                        {"TabSheet_binup", "固件升级", "tab_binup"},
                        {"TabSheet_hdtest", "硬件测试", "tab_hdtest"},
                        {"TabSheet_mavlink", "MavLink", "tab_mavlink"},
                        {"TabSheet_cam", "CAM", "tab_cam"},
                        {"TabSheet_map", "地图", "tab_map"}};
  addTabs(otherTabs, std::begin(others), std::end(others));
  // At start the group "其他功能" shows its tab "CAM".
  m_tabs->setCurrentWidget(other);
  // Index 5 in others is TabSheet_cam.
  otherTabs->setCurrentIndex(5);
}
