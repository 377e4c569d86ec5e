// Layout of the main window: top bar, log panel, page controls, program-settings page, status
// bar, window chrome (move, maximise, edge resizing) and the tray icon.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSerialPortInfo>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "GlyphStatus.h"
#include "LogPanel.h"
#include "MainWindow.h"
#include "Marquee.h"
#include "NumericEdit.h"
#include "OnOffSlider.h"
#include "PageControl.h"
#include "PortNameBox.h"
#include "RadioGroup.h"
#include "SessionControl.h"
#include "StatusLabel.h"

namespace {
constexpr int kEdge = 5;

QPixmap svgPixmap(const QString& name, int size) {
  QSvgRenderer r(QStringLiteral(":/icons/%1.svg").arg(name));
  QPixmap pm(size * 2, size * 2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  r.render(&p);
  p.end();
  pm.setDevicePixelRatio(2.0);
  return pm;
}

QIcon svgIcon(const QString& name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(name)); }

QWidget* makeSheet(const char* name, QWidget* parent) {
  auto* sheet = new QWidget(parent);
  sheet->setObjectName(QLatin1String(name));
  sheet->setAttribute(Qt::WA_StyledBackground, true);
  auto* lay = new QVBoxLayout(sheet);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  return sheet;
}

QToolButton* makeButton(const QString& name, const QString& text, const QString& icon,
                        QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  if (!icon.isEmpty()) b->setIcon(svgIcon(icon));
  b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

NumericEdit* makeNumber(const QString& name, double lo, double hi, double value, QWidget* parent) {
  auto* e = new NumericEdit(parent);
  e->setObjectName(name);
  e->setRange(lo, hi);
  e->setDisplayFormat("0");
  e->setValue(value);
  e->setFixedWidth(52);
  return e;
}

const char* kStyle = R"(
#Form_main { background: #1d232c; }
#RzPanel_main { background: #1d232c; }
#RzStatusBar_top { background: #1d232c; }
#RzStatusBar_top QLabel, #RzStatusBar_top Marquee { color: #e6edf5; }
#RzGlyphStatus1 { font-weight: bold; font-size: 14px; color: #ffffff; }
#RzMarqueeStatus1 { color: #9fd3ff; }
#RzStatusBar_top QToolButton { border: none; background: transparent; border-radius: 4px; }
#RzStatusBar_top QToolButton:hover { background: #344050; }
#pageStrip { background: #252d38; }
#pageStrip QToolButton { color: #c9d3de; border: none; border-radius: 8px; font-size: 11px; }
#pageStrip QToolButton:hover { background: #323c4a; }
#pageStrip QToolButton:checked { background: #3d6fb6; color: #ffffff; }
#RzStatusBar1 { background: #e9edf2; border-top: 1px solid #c8d0da; }
#RzStatusBar1 QLabel { color: #26313d; }
#RzLabel_rxtx, #RzLabel_linktype, #RzLabel3 { font-size: 10px; }
#RzPageControl_form > QStackedWidget > QWidget, #RzPageControl_otherfun > QStackedWidget > QWidget { background: #f4f6f9; }
#RzSizePanel1 { background: #f4f6f9; }
#RzRichEdit_log { background: #fffbe6; border: 1px solid #d8d2b6; }
#RzSizePanel1_hotspot { background: #2b3440; color: #c9d3de; border: none; }
#TabSheet_config QGroupBox { font-weight: bold; }
#btn_link { font-weight: bold; }
)";
}  // namespace

void MainWindow::loadImages() {
  // The status image list, by index: 0/1 link closed/open, 2/3 link quality poor/good, 4 and 6
  // the red state dot, 5 and 7 the green one, 8 GPS, 9 spare, 10 battery, 11 clear, 12 spare,
  // 13 the program's logo (tray).
  const char* names[] = {"status_link_closed", "status_link_open", "status_signal_poor",
                         "status_signal_good", "status_red",       "status_green",
                         "status_red",         "status_green",     "status_gps",
                         "status_spare",       "status_battery",   "status_clear",
                         "status_spare",       "app_logo"};
  for (const char* n : names) sAlphaImageList_status << svgPixmap(QLatin1String(n), 25);
}

void MainWindow::buildUi() {
  setStyleSheet(QLatin1String(kStyle));
  setWindowIcon(svgIcon("app_logo"));
  setMinimumSize(800, 500);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  RzPanel_main = new QWidget(this);
  RzPanel_main->setObjectName("RzPanel_main");
  RzPanel_main->setMouseTracking(true);
  RzPanel_main->installEventFilter(this);
  outer->addWidget(RzPanel_main);
  auto* main = new QVBoxLayout(RzPanel_main);
  main->setContentsMargins(kEdge, 0, kEdge, kEdge);
  main->setSpacing(0);
  main->addWidget(buildTopBar());

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  body->addWidget(buildLogPanel());
  RzPageControl_form = new PageControl(RzPanel_main);
  RzPageControl_form->setObjectName("RzPageControl_form");
  body->addWidget(RzPageControl_form, 1);
  main->addLayout(body, 1);
  main->addWidget(m_session->buildReplayBar(RzPanel_main));
  main->addWidget(buildStatusBar());

  struct Tab {
    const char* sheet;
    const char* caption;
    const char* icon;
  };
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
  for (const Tab& t : mainTabs) {
    QWidget* sheet = makeSheet(t.sheet, RzPageControl_form);
    RzPageControl_form->addTab(sheet, svgIcon(t.icon), QString::fromUtf8(t.caption));
  }
  TabSheet_other = RzPageControl_form->widget(8);
  TabSheet_config = RzPageControl_form->widget(9);
  RzPageControl_otherfun = new PageControl(TabSheet_other);
  RzPageControl_otherfun->setObjectName("RzPageControl_otherfun");
  TabSheet_other->layout()->addWidget(RzPageControl_otherfun);
  const Tab otherTabs[] = {{"TabSheet_wave2", "二维波形", "tab_wave2"},
                           {"TabSheet_help", "帮助信息", "tab_help"},
                           {"TabSheet_binup", "固件升级", "tab_binup"},
                           {"TabSheet_hdtest", "硬件测试", "tab_hdtest"},
                           {"TabSheet_mavlink", "MavLink", "tab_mavlink"},
                           {"TabSheet_cam", "CAM", "tab_cam"},
                           {"TabSheet_map", "地图", "tab_map"}};
  for (const Tab& t : otherTabs) {
    QWidget* sheet = makeSheet(t.sheet, RzPageControl_otherfun);
    RzPageControl_otherfun->addTab(sheet, svgIcon(t.icon), QString::fromUtf8(t.caption));
  }
  TabSheet_config->layout()->addWidget(buildConfigPage());
  // At start the group "其他功能" shows its tab "CAM".
  RzPageControl_form->setCurrentWidget(TabSheet_other);
  RzPageControl_otherfun->setCurrentIndex(5);

  RzTrayIcon_main = new QSystemTrayIcon(QIcon(sAlphaImageList_status.value(13)), this);
  RzTrayIcon_main->setObjectName("RzTrayIcon_main");
  RzTrayIcon_main->setToolTip(QStringLiteral("ORVEX地面站v4"));
  connect(RzTrayIcon_main, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
              showNormal();
              raise();
              activateWindow();
            }
          });
  if (QSystemTrayIcon::isSystemTrayAvailable()) RzTrayIcon_main->show();
}

QWidget* MainWindow::buildTopBar() {
  RzStatusBar_top = new QWidget(RzPanel_main);
  RzStatusBar_top->setObjectName("RzStatusBar_top");
  RzStatusBar_top->setAttribute(Qt::WA_StyledBackground, true);
  RzStatusBar_top->setFixedHeight(28 + kEdge);
  RzStatusBar_top->installEventFilter(this);
  auto* lay = new QHBoxLayout(RzStatusBar_top);
  lay->setContentsMargins(4, kEdge, 0, 0);
  lay->setSpacing(6);
  auto* logo = new QLabel(RzStatusBar_top);
  logo->setPixmap(svgPixmap("app_logo", 20));
  RzGlyphStatus1 = new QLabel(QStringLiteral("ORVEX地面站V4      "), RzStatusBar_top);
  RzGlyphStatus1->setObjectName("RzGlyphStatus1");
  RzMarqueeStatus1 = new Marquee(RzStatusBar_top);
  RzMarqueeStatus1->setObjectName("RzMarqueeStatus1");
  RzMarqueeStatus1->setFixedWidth(435);
  RzMarqueeStatus1->setToolTip(QStringLiteral("ORVEX广告条"));
  RzMarqueeStatus1->setCaption(QStringLiteral("ORVEX地面站   更多资料->") + makerWebUrl() + "   " +
                               makerShopUrl());
  RzMarqueeStatus1->setScrolling(true);
  connect(RzMarqueeStatus1, &Marquee::clicked, this, [] { OpenUrl(makerWebUrl()); });
  TRzToolButton_move = makeButton("TRzToolButton_move", "", "chrome_move", RzStatusBar_top);
  TRzToolButton_move->setToolTip(QStringLiteral("移动窗口"));
  TRzToolButton_max = makeButton("TRzToolButton_max", "", "chrome_max", RzStatusBar_top);
  TRzToolButton_max->setToolTip(QStringLiteral("最大化"));
  TRzToolButton_close = makeButton("TRzToolButton_close", "", "chrome_close", RzStatusBar_top);
  TRzToolButton_close->setToolTip(QStringLiteral("关闭程序"));
  for (QToolButton* b : {TRzToolButton_move, TRzToolButton_max, TRzToolButton_close}) {
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(20, 20));
  }
  TRzToolButton_move->installEventFilter(this);
  TRzToolButton_max->installEventFilter(this);
  connect(TRzToolButton_close, &QToolButton::clicked, this, &QWidget::close);
  lay->addWidget(logo);
  lay->addWidget(RzGlyphStatus1);
  lay->addWidget(RzMarqueeStatus1);
  lay->addStretch(1);
  lay->addWidget(TRzToolButton_move);
  lay->addWidget(TRzToolButton_max);
  lay->addWidget(TRzToolButton_close);
  return RzStatusBar_top;
}

QWidget* MainWindow::buildLogPanel() {
  auto* holder = new QWidget(RzPanel_main);
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  RzSizePanel1 = new QWidget(holder);
  RzSizePanel1->setObjectName("RzSizePanel1");
  RzSizePanel1->setAttribute(Qt::WA_StyledBackground, true);
  RzSizePanel1->setFixedWidth(260);
  auto* v = new QVBoxLayout(RzSizePanel1);
  v->setContentsMargins(4, 4, 4, 4);
  RzRichEdit_log = new LogPanel(RzSizePanel1);
  RzRichEdit_log->setObjectName("RzRichEdit_log");
  RzRichEdit_log->setReadOnly(true);
  RzRichEdit_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->addWidget(RzRichEdit_log, 1);
  RzToolButton1 = makeButton("RzToolButton1", QStringLiteral("ORVEX淘宝"), "shop", RzSizePanel1);
  RzToolButton2 = makeButton("RzToolButton2", QStringLiteral("ORVEX官网"), "web", RzSizePanel1);
  for (QToolButton* b : {RzToolButton1, RzToolButton2}) {
    b->setIconSize(QSize(32, 32));
    b->setMinimumHeight(44);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    v->addWidget(b);
  }
  connect(RzToolButton1, &QToolButton::clicked, this, [] { OpenUrl(makerShopUrl()); });
  connect(RzToolButton2, &QToolButton::clicked, this, [] { OpenUrl(makerWebUrl()); });
  RzSizePanel1->hide();  // closed at start; its hot spot opens it
  RzSizePanel1_hotspot = new QToolButton(holder);
  RzSizePanel1_hotspot->setObjectName("RzSizePanel1_hotspot");
  RzSizePanel1_hotspot->setFixedWidth(12);
  RzSizePanel1_hotspot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  RzSizePanel1_hotspot->setText(QStringLiteral("›"));
  RzSizePanel1_hotspot->setToolTip(QStringLiteral("日志"));
  connect(RzSizePanel1_hotspot, &QToolButton::clicked, this, [this] {
    RzSizePanel1->setVisible(!RzSizePanel1->isVisible());
    RzSizePanel1_hotspot->setText(RzSizePanel1->isVisible() ? QStringLiteral("‹")
                                                            : QStringLiteral("›"));
  });
  h->addWidget(RzSizePanel1);
  h->addWidget(RzSizePanel1_hotspot);
  return holder;
}

QWidget* MainWindow::buildStatusBar() {
  RzStatusBar1 = new QWidget(RzPanel_main);
  RzStatusBar1->setObjectName("RzStatusBar1");
  RzStatusBar1->setAttribute(Qt::WA_StyledBackground, true);
  RzStatusBar1->setFixedHeight(28);
  auto* lay = new QHBoxLayout(RzStatusBar1);
  lay->setContentsMargins(4, 0, 4, 0);
  lay->setSpacing(8);
  auto glyph = [this](const char* name, int image, const QString& caption) {
    auto* g = new GlyphStatus(&sAlphaImageList_status, RzStatusBar1);
    g->setObjectName(QLatin1String(name));
    g->setImageIndex(image);
    g->setCaption(caption);
    return g;
  };
  RzGlyphStatus_armed = glyph("RzGlyphStatus_armed", 4, QStringLiteral("锁定"));
  RzGlyphStatus_votage = glyph("RzGlyphStatus_votage", 10, QStringLiteral("0.0V"));
  RzGlyphStatus8 = glyph("RzGlyphStatus8", 8, QStringLiteral("GPS"));
  RzLabel3 = new StatusLabel(QStringLiteral("STA:\nSvNo:10"), RzStatusBar1);
  RzLabel3->setObjectName("RzLabel3");
  btn_clear = makeButton("btn_clear", QStringLiteral("清除缓存"), QString(), RzStatusBar1);
  btn_clear->setIcon(QIcon(sAlphaImageList_status.value(11)));
  connect(btn_clear, &QToolButton::clicked, this, &MainWindow::btn_clearClick);
  RzGlyphStatus2 = glyph("RzGlyphStatus2", 2, QStringLiteral("链接状态"));
  lbl_rxtx = new QLabel(RzStatusBar1);
  lbl_rxtx->setObjectName("lbl_rxtx");
  RzGlyphStatus_dataerror = glyph("RzGlyphStatus_dataerror", 7, QStringLiteral("误码"));
  RzLabel_rxtx = new StatusLabel(QStringLiteral("RX:0\rTX:0"), RzStatusBar1);
  RzLabel_rxtx->setObjectName("RzLabel_rxtx");
  RzLabel_rxtx->setMinimumWidth(90);
  lbl_linksta = new QLabel(RzStatusBar1);
  lbl_linksta->setObjectName("lbl_linksta");
  RzLabel_linktype = new StatusLabel(QStringLiteral("COM:#\rBAUD:#"), RzStatusBar1);
  RzLabel_linktype->setObjectName("RzLabel_linktype");
  RzLabel_linktype->setMinimumWidth(110);
  btn_link = makeButton("btn_link", QStringLiteral("打开连接"), QString(), RzStatusBar1);
  btn_link->setIcon(QIcon(sAlphaImageList_status.value(0)));
  btn_link->setMinimumWidth(100);
  connect(btn_link, &QToolButton::clicked, this, &MainWindow::btn_linkClick);
  lbl_nodata = new QLabel(QStringLiteral("无数据"), RzStatusBar1);
  lbl_nodata->setObjectName("lbl_nodata");
  lbl_nodata->setStyleSheet(QStringLiteral("color:#8a8f98;font-weight:bold;"));
  lbl_nodata->hide();
  // Every pane says what it is.
  RzGlyphStatus_armed->setToolTip(QStringLiteral("飞控解锁状态（来自STATUS帧）"));
  RzGlyphStatus_votage->setToolTip(QStringLiteral("飞控电池电压（来自POWER帧）"));
  RzGlyphStatus8->setToolTip(QStringLiteral("GPS"));
  RzLabel3->setToolTip(QStringLiteral("GPS定位状态和卫星数"));
  btn_clear->setToolTip(QStringLiteral("清空收发计数、接收区和波形"));
  RzGlyphStatus2->setToolTip(QStringLiteral("链接状态"));
  RzGlyphStatus_dataerror->setToolTip(QStringLiteral("误码：绿色表示数据帧正常"));
  RzLabel_rxtx->setToolTip(QStringLiteral("RX：收到的字节数　TX：发出的字节数"));
  RzLabel_linktype->setToolTip(QStringLiteral("当前串口和波特率"));
  btn_link->setToolTip(QStringLiteral("打开或断开串口连接"));
  lay->addWidget(lbl_nodata);
  lay->addWidget(RzGlyphStatus_armed);
  lay->addWidget(RzGlyphStatus_votage);
  lay->addWidget(RzGlyphStatus8);
  lay->addWidget(RzLabel3);
  lay->addStretch(1);
  lay->addWidget(btn_clear);
  lay->addWidget(RzGlyphStatus2);
  lay->addWidget(lbl_rxtx);
  lay->addWidget(RzGlyphStatus_dataerror);
  lay->addWidget(RzLabel_rxtx);
  lay->addWidget(m_session->buildRecordIndicator(RzStatusBar1));
  lbl_csv_rec = new QLabel(QStringLiteral("● CSV"), RzStatusBar1);
  lbl_csv_rec->setObjectName("lbl_csv_rec");
  lbl_csv_rec->setStyleSheet(QStringLiteral("color:#1f7a3a;font-weight:bold;"));
  lbl_csv_rec->setToolTip(QStringLiteral("EXCEL页正在写入CSV文件"));
  lbl_csv_rec->hide();
  lay->addWidget(lbl_csv_rec);
  lay->addWidget(lbl_linksta);
  lay->addWidget(RzLabel_linktype);
  lay->addWidget(btn_link);
  return RzStatusBar1;
}

QWidget* MainWindow::buildConfigPage() {
  auto* page = new QWidget(TabSheet_config);
  auto* h = new QHBoxLayout(page);
  h->setContentsMargins(16, 16, 16, 16);
  h->setSpacing(16);
  auto* left = new QVBoxLayout;
  left->setSpacing(12);

  gpb_linkset = new QGroupBox(QStringLiteral("通信连接设置"), page);
  gpb_linkset->setObjectName("gpb_linkset");
  auto* linkLay = new QVBoxLayout(gpb_linkset);
  rdg_linkmode = new RadioGroup(QStringLiteral("连接方式"), {"COM", "TCP", "UDP"}, 3, gpb_linkset);
  rdg_linkmode->setObjectName("rdg_linkmode");
  rdg_linkmode->setItemIndex(0);
  linkLay->addWidget(rdg_linkmode);

  auto* serial = new QGroupBox(QStringLiteral("串口设置"), gpb_linkset);
  auto* sg = new QGridLayout(serial);
  auto* portNames = new PortNameBox(serial);
  portNames->beforePopup = [this] { refreshPortNames(); };
  cbb_comname = portNames;
  cbb_comname->setObjectName("cbb_comname");
  cbb_comname->setEditable(true);
  cbb_comname->setInsertPolicy(QComboBox::NoInsert);
  refreshPortNames();
  cbb_comname->setEditText(QStringLiteral("COM1"));
  cbb_comname->setMinimumWidth(160);
  cbb_baud = new QComboBox(serial);
  cbb_baud->setObjectName("cbb_baud");
  cbb_baud->setEditable(true);
  cbb_baud->setInsertPolicy(QComboBox::NoInsert);
  cbb_baud->addItems({"1200", "4800", "9600", "38400", "115200", "256000", "500000"});
  cbb_baud->setCurrentIndex(4);
  btn_comscan = makeButton("btn_comscan", QStringLiteral("扫描端口"), "scan", serial);
  connect(btn_comscan, &QToolButton::clicked, this, &MainWindow::btn_comscanClick);
  sg->addWidget(new QLabel(QStringLiteral("端口号"), serial), 0, 0);
  sg->addWidget(cbb_comname, 1, 0);
  sg->addWidget(new QLabel(QStringLiteral("波特率"), serial), 0, 1);
  sg->addWidget(cbb_baud, 1, 1);
  sg->addWidget(btn_comscan, 1, 2);
  linkLay->addWidget(serial);

  auto netGroup = [&](const QString& title, const QString& prefix, NumericEdit** ips,
                      NumericEdit*& port) {
    auto* g = new QGroupBox(title, gpb_linkset);
    auto* l = new QHBoxLayout(g);
    l->addWidget(new QLabel(QStringLiteral("IP："), g));
    for (int k = 0; k < 4; ++k) {
      ips[k] = makeNumber(QStringLiteral("nbe_%1_ip_%2").arg(prefix).arg(k + 1), 0, 255, 255, g);
      l->addWidget(ips[k]);
    }
    l->addSpacing(12);
    l->addWidget(new QLabel(QStringLiteral("Port："), g));
    port = makeNumber(QStringLiteral("nbe_%1_port").arg(prefix), 0, 65535, 0, g);
    port->setFixedWidth(70);
    l->addWidget(port);
    l->addStretch(1);
    linkLay->addWidget(g);
  };
  netGroup(QStringLiteral("TCP设置"), "tcp", nbe_tcp_ip, nbe_tcp_port);
  netGroup(QStringLiteral("UDP设置"), "udp", nbe_udp_ip, nbe_udp_port);
  left->addWidget(gpb_linkset);

  auto* host = new QGroupBox(QStringLiteral("上位机设置"), page);
  auto* hg = new QGridLayout(host);
  auto slider = [&](const char* name, const QString& caption, bool on, int col) {
    auto* s = new OnOffSlider(host);
    s->setObjectName(QLatin1String(name));
    s->setOn(on);
    hg->addWidget(new QLabel(caption, host), 0, col, Qt::AlignHCenter);
    hg->addWidget(s, 1, col, Qt::AlignHCenter);
    return s;
  };
  sSlider_datasumcheck = slider("sSlider_datasumcheck", QStringLiteral("数据校验"), true, 0);
  sSlider_mavlink = slider("sSlider_mavlink", QStringLiteral("MavLink"), true, 1);
  sSlider_flycontrol = slider("sSlider_flycontrol", QStringLiteral("飞行控制"), false, 2);
  sSlider_autoreopen = slider("sSlider_autoreopen", QStringLiteral("自动重连"), true, 3);
  connect(sSlider_datasumcheck, &OnOffSlider::toggled, this,
          [this](bool on) { m_parser.setSumCheck(on); });
  btn1 = makeButton("btn1", QStringLiteral("通信协议"), "protocol", host);
  btn1->setIconSize(QSize(28, 28));
  connect(btn1, &QToolButton::clicked, this, &MainWindow::btn1Click);
  hg->addWidget(btn1, 0, 4, 2, 1);
  left->addWidget(host);
  left->addWidget(m_session->buildSettingsGroup(page));
  left->addStretch(1);
  h->addLayout(left, 1);

  RzShapeButton_biglogo = new QToolButton(page);
  RzShapeButton_biglogo->setObjectName("RzShapeButton_biglogo");
  RzShapeButton_biglogo->setIcon(svgIcon("app_logo"));
  RzShapeButton_biglogo->setIconSize(QSize(220, 220));
  RzShapeButton_biglogo->setText(QStringLiteral("ORVEX地面站 V4"));
  RzShapeButton_biglogo->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  RzShapeButton_biglogo->setStyleSheet(
      "QToolButton{border:none;font-size:22px;font-weight:bold;color:#1e6fd9;}"
      "QToolButton:hover{color:#3d8bf0;}");
  RzShapeButton_biglogo->setCursor(Qt::PointingHandCursor);
  RzShapeButton_biglogo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(RzShapeButton_biglogo, &QToolButton::clicked, this, [] { OpenUrl(makerWebUrl()); });
  h->addWidget(RzShapeButton_biglogo, 1);
  return page;
}

Qt::Edges MainWindow::edgesAt(const QPoint& pos) const {
  const int w = RzPanel_main->width();
  const int hgt = RzPanel_main->height();
  Qt::Edges e;
  if (pos.x() <= kEdge)
    e |= Qt::LeftEdge;
  else if (pos.x() >= w - kEdge)
    e |= Qt::RightEdge;
  if (pos.y() <= kEdge)
    e |= Qt::TopEdge;
  else if (pos.y() >= hgt - kEdge)
    e |= Qt::BottomEdge;
  return e;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == RzPanel_main &&
      (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
    auto* me = static_cast<QMouseEvent*>(event);
    const Qt::Edges e = edgesAt(me->position().toPoint());
    if (event->type() == QEvent::MouseMove) {
      if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge))
        RzPanel_main->setCursor(Qt::SizeFDiagCursor);
      else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge))
        RzPanel_main->setCursor(Qt::SizeBDiagCursor);
      else if (e == Qt::LeftEdge || e == Qt::RightEdge)
        RzPanel_main->setCursor(Qt::SizeHorCursor);
      else if (e == Qt::TopEdge || e == Qt::BottomEdge)
        RzPanel_main->setCursor(Qt::SizeVerCursor);
    } else if (me->button() == Qt::LeftButton && e && windowHandle()) {
      windowHandle()->startSystemResize(e);
      return true;
    }
  }
  if ((watched == RzStatusBar_top || watched == TRzToolButton_move) &&
      event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && windowHandle()) {
      if (watched == RzStatusBar_top) {
        // The outer five pixels of the bar still resize the window.
        const QPoint p = RzStatusBar_top->mapTo(RzPanel_main, me->position().toPoint());
        const Qt::Edges e = edgesAt(p);
        if (e) {
          windowHandle()->startSystemResize(e);
          return true;
        }
      }
      windowHandle()->startSystemMove();
      return true;
    }
  }
  if (watched == TRzToolButton_max && event->type() == QEvent::MouseButtonPress) {
    if (isMaximized())
      showNormal();
    else
      showMaximized();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
