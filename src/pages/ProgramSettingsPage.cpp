/*
 * Builds the settings page. On the left are the link group (link mode, serial port and rate, TCP
 * and UDP addresses) and the switches group (four sliders and the protocol button); on the right
 * is a logo button. LoadMainSet and SaveMainSet map these widgets to MainSet.INI in the state's
 * data folder. The loadMore and saveMore hooks let further sections ride along in the same file.
 * The port list comes from m_portLister, the system list by default. It is read again before the
 * list opens, and the scan button asks m_findUsable which port to pick. The host reads the
 * switches through getters, and three of the sliders also emit change signals.
 */
#include "ProgramSettingsPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "FilePath.h"
#include "IniFile.h"
#include "LinkServices.h"
#include "MakerLinks.h"
#include "NumberFormat.h"
#include "NumericEdit.h"
#include "OnOffSlider.h"
#include "PortList.h"
#include "PortNameBox.h"
#include "RadioGroup.h"

namespace {

// Shows whole numbers and sets the range before the value. Each address or port box on the page is
// built here.
NumericEdit* makeNumber(const QString& name, double lo, double hi, double value, QWidget* parent) {
  auto* e = new NumericEdit(parent);
  e->setObjectName(name);
  e->setRange(lo, hi);
  e->setDisplayFormat("0");
  e->setValue(value);
  e->setFixedWidth(52);
  return e;
}

// The icon comes from the resource path :/icons/<icon>.svg.
QToolButton* makeButton(const char* name, const QString& text, const char* icon, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(text);
  b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

ProgramSettingsPage::ProgramSettingsPage(PageHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_portLister(orv::systemPortNames) {
  setObjectName("Form_config");
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(16, 16, 16, 16);
  h->setSpacing(16);
  m_groups = new QVBoxLayout;
  m_groups->setSpacing(12);

  gpb_linkset = new QGroupBox(QStringLiteral("通信连接设置"), this);
  gpb_linkset->setObjectName("gpb_linkset");
  auto* linkLay = new QVBoxLayout(gpb_linkset);
  rdg_linkmode = new RadioGroup(QStringLiteral("连接方式"), {"COM", "TCP", "UDP"}, 3, gpb_linkset);
  rdg_linkmode->setObjectName("rdg_linkmode");
  rdg_linkmode->setItemIndex(0);
  linkLay->addWidget(rdg_linkmode);

  auto* serial = new QGroupBox(QStringLiteral("串口设置"), gpb_linkset);
  auto* sg = new QGridLayout(serial);
  auto* portNames = new PortNameBox(serial);
  // Runs each time the drop-down is about to open, so newly plugged ports appear without a scan.
  portNames->beforePopup = [this] { refreshPortNames(); };
  cbb_comname = portNames;
  cbb_comname->setObjectName("cbb_comname");
  cbb_comname->setEditable(true);
  cbb_comname->setInsertPolicy(QComboBox::NoInsert);
  // The refresh keeps the current text, which is still empty here. COM1 is set afterwards as the
  // starting text.
  refreshPortNames();
  cbb_comname->setEditText(QStringLiteral("COM1"));
  cbb_comname->setMinimumWidth(160);
  cbb_baud = new QComboBox(serial);
  cbb_baud->setObjectName("cbb_baud");
  cbb_baud->setEditable(true);
  cbb_baud->setInsertPolicy(QComboBox::NoInsert);
  cbb_baud->addItems({"1200", "4800", "9600", "38400", "115200", "256000", "500000"});
  // Index 4 is 115200, the starting rate.
  cbb_baud->setCurrentIndex(4);
  btn_comscan = makeButton("btn_comscan", QStringLiteral("扫描端口"), "scan", serial);
  connect(btn_comscan, &QToolButton::clicked, this, &ProgramSettingsPage::btn_comscanClick);
  sg->addWidget(new QLabel(QStringLiteral("端口号"), serial), 0, 0);
  sg->addWidget(cbb_comname, 1, 0);
  sg->addWidget(new QLabel(QStringLiteral("波特率"), serial), 0, 1);
  sg->addWidget(cbb_baud, 1, 1);
  sg->addWidget(btn_comscan, 1, 2);
  linkLay->addWidget(serial);

  // Builds one address group: four octet boxes ranging 0 to 255 and starting at 255, and a port
  // box ranging 0 to 65535 and starting at 0. Object names such as nbe_tcp_ip_1 and nbe_udp_port
  // match the member names.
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
  m_groups->addWidget(gpb_linkset);

  auto* switches = new QGroupBox(QStringLiteral("上位机设置"), this);
  auto* hg = new QGridLayout(switches);
  // Puts the caption in row 0 and the slider in row 1 of the given column.
  auto slider = [&](const char* name, const QString& caption, bool on, int col) {
    auto* s = new OnOffSlider(switches);
    s->setObjectName(QLatin1String(name));
    s->setOn(on);
    hg->addWidget(new QLabel(caption, switches), 0, col, Qt::AlignHCenter);
    hg->addWidget(s, 1, col, Qt::AlignHCenter);
    return s;
  };
  sSlider_datasumcheck = slider("sSlider_datasumcheck", QStringLiteral("数据校验"), true, 0);
  sSlider_mavlink = slider("sSlider_mavlink", QStringLiteral("MavLink"), true, 1);
  sSlider_flycontrol = slider("sSlider_flycontrol", QStringLiteral("飞行控制"), false, 2);
  sSlider_autoreopen = slider("sSlider_autoreopen", QStringLiteral("自动重连"), true, 3);
  connect(sSlider_datasumcheck, &OnOffSlider::toggled, this, &ProgramSettingsPage::sumCheckChanged);
  connect(sSlider_mavlink, &OnOffSlider::toggled, this, &ProgramSettingsPage::mavlinkChanged);
  connect(sSlider_autoreopen, &OnOffSlider::toggled, this, &ProgramSettingsPage::autoReopenChanged);
  btn1 = makeButton("btn1", QStringLiteral("通信协议"), "protocol", switches);
  btn1->setIconSize(QSize(28, 28));
  connect(btn1, &QToolButton::clicked, this, &ProgramSettingsPage::btn1Click);
  // The protocol button spans both rows of column 4, beside the four sliders.
  hg->addWidget(btn1, 0, 4, 2, 1);
  m_groups->addWidget(switches);
  // This stretch must stay the last item of m_groups, because addGroup inserts just before it.
  m_groups->addStretch(1);
  h->addLayout(m_groups, 1);

  RzShapeButton_biglogo = new QToolButton(this);
  RzShapeButton_biglogo->setObjectName("RzShapeButton_biglogo");
  RzShapeButton_biglogo->setIcon(QIcon(QStringLiteral(":/icons/app_logo.svg")));
  RzShapeButton_biglogo->setIconSize(QSize(220, 220));
  RzShapeButton_biglogo->setText(QStringLiteral("ORVEX地面站 V4"));
  RzShapeButton_biglogo->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  RzShapeButton_biglogo->setStyleSheet(
      "QToolButton{border:none;font-size:22px;font-weight:bold;color:#1e6fd9;}"
      "QToolButton:hover{color:#3d8bf0;}");
  RzShapeButton_biglogo->setCursor(Qt::PointingHandCursor);
  RzShapeButton_biglogo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(RzShapeButton_biglogo, &QToolButton::clicked, this, [] { OpenUrl(orv::makerWebUrl()); });
  h->addWidget(RzShapeButton_biglogo, 1);
}

void ProgramSettingsPage::addGroup(QWidget* group) {
  // count() - 1 is the index of the stretch. With two groups and the stretch, count is 3, so the
  // new group goes in at 2, and the stretch stays at the bottom.
  m_groups->insertWidget(m_groups->count() - 1, group);  // above the stretch
}

// Missing keys fall back to the defaults given here. A missing MAVLINK key turns the switch off,
// even though the constructor starts it on.
void ProgramSettingsPage::LoadMainSet() {
  orv::IniFile ini(orv::filePath(m_host.state().PROGRAM_DATA_FILE + "MainSet.INI"));
  rdg_linkmode->setItemIndex(ini.readInteger("LINK", "Mode", 0));
  cbb_comname->setEditText(QString::fromStdString(ini.readString("COM_SET", "COM_Name", "COM1")));
  const int baud = ini.readInteger("COM_SET", "COM_Baud", 0);
  // COM_Baud is an item index. An index of -1 means a typed rate, taken from COM_BaudRate. For
  // example, -1 with 921600 shows 921600. An index of 99, or -1 with no rate, leaves the text
  // empty.
  cbb_baud->setCurrentIndex(baud);
  if (baud < 0 || baud >= cbb_baud->count()) {
    // A typed rate has no item; its value is kept beside the index.
    const int typed = ini.readInteger("COM_SET", "COM_BaudRate", 0);
    cbb_baud->setEditText(baud == -1 && typed > 0 ? QString::number(typed) : QString());
  }
  for (int k = 0; k < 4; ++k) {
    const std::string key = "IP_" + std::to_string(k + 1);
    nbe_tcp_ip[k]->setValue(ini.readInteger("TCP_SET", key, 255));
    nbe_udp_ip[k]->setValue(ini.readInteger("UDP_SET", key, 255));
  }
  nbe_tcp_port->setValue(ini.readInteger("TCP_SET", "Port", 0));
  nbe_udp_port->setValue(ini.readInteger("UDP_SET", "Port", 0));
  sSlider_datasumcheck->setOn(ini.readBool("Data_Check", "Enable", true));
  sSlider_mavlink->setOn(ini.readBool("MAVLINK", "Enable", false));
  if (loadMore) loadMore(ini);
  sSlider_autoreopen->setOn(ini.readBool("COM_SET", "AutoReopen", true));
}

// Numeric boxes are rounded half to even before being written as integers. On a failed save the
// error is logged and handed to noteSaveFailure with the file's path.
void ProgramSettingsPage::SaveMainSet() {
  orv::IniFile ini(orv::filePath(m_host.state().PROGRAM_DATA_FILE + "MainSet.INI"));
  auto rounded = [](NumericEdit* e) { return orv::roundHalfEven(e->value()); };
  ini.writeInteger("LINK", "Mode", rdg_linkmode->itemIndex());
  ini.writeString("COM_SET", "COM_Name", cbb_comname->currentText().toStdString());
  // The item index of the typed text: a rate that is not in the list has none (-1), so the
  // rate itself goes beside it; older versions read the index and ignore the rate.
  ini.writeInteger("COM_SET", "COM_Baud", cbb_baud->findText(cbb_baud->currentText()));
  bool isRate = false;
  const int rate = cbb_baud->currentText().trimmed().toInt(&isRate);
  ini.writeString("COM_SET", "COM_BaudRate",
                  isRate && rate > 0 ? std::to_string(rate) : std::string());
  ini.writeBool("COM_SET", "AutoReopen", sSlider_autoreopen->isOn());
  for (int k = 0; k < 4; ++k)
    ini.writeInteger("TCP_SET", "IP_" + std::to_string(k + 1), rounded(nbe_tcp_ip[k]));
  ini.writeInteger("TCP_SET", "Port", rounded(nbe_tcp_port));
  for (int k = 0; k < 4; ++k)
    ini.writeInteger("UDP_SET", "IP_" + std::to_string(k + 1), rounded(nbe_udp_ip[k]));
  ini.writeInteger("UDP_SET", "Port", rounded(nbe_udp_port));
  ini.writeBool("Data_Check", "Enable", sSlider_datasumcheck->isOn());
  ini.writeBool("MAVLINK", "Enable", sSlider_mavlink->isOn());
  if (saveMore) saveMore(ini);
  std::string error;
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件MainSet.INI保存失败：") + QString::fromStdString(error));
    noteSaveFailure(m_host.state(), QString::fromStdString(ini.path()),
                    QString::fromStdString(error));
  }
}

QString ProgramSettingsPage::portText() const { return cbb_comname->currentText(); }
QString ProgramSettingsPage::baudText() const { return cbb_baud->currentText(); }

// Switches the page to the serial mode. A listed rate is selected by index. The edit text is then
// set in every case, so an unlisted rate shows exactly as given. An empty baud leaves the rate box
// untouched.
void ProgramSettingsPage::showPort(const QString& port, const QString& baud) {
  rdg_linkmode->setItemIndex(0);
  cbb_comname->setEditText(port);
  if (baud.isEmpty()) return;
  const int i = cbb_baud->findText(baud);
  if (i >= 0) cbb_baud->setCurrentIndex(i);
  cbb_baud->setEditText(baud);
}

// Disables the whole link group, including its mode, port, rate and address boxes.
void ProgramSettingsPage::setLinkOpen(bool open) { gpb_linkset->setEnabled(!open); }
bool ProgramSettingsPage::serialChosen() const {
  // Compares the selected caption with the COM caption, so that caption must stay as it is in the
  // radio group.
  return rdg_linkmode->selectedText() == QLatin1String("COM");
}
bool ProgramSettingsPage::sumCheckOn() const { return sSlider_datasumcheck->isOn(); }
bool ProgramSettingsPage::mavlinkOn() const { return sSlider_mavlink->isOn(); }
bool ProgramSettingsPage::flyControlOn() const { return sSlider_flycontrol->isOn(); }
bool ProgramSettingsPage::autoReopenOn() const { return sSlider_autoreopen->isOn(); }

// Signals are blocked while the list is cleared and refilled, so listeners never see the passing
// index and text changes. The names are sorted by orv::sortPortNames before they are added.
void ProgramSettingsPage::refreshPortNames() {
  // Keep what the user typed or picked; only the list changes.
  const QString text = cbb_comname->currentText();
  QStringList names = m_portLister ? m_portLister() : QStringList();
  orv::sortPortNames(names);
  cbb_comname->blockSignals(true);
  cbb_comname->clear();
  cbb_comname->addItems(names);
  cbb_comname->setEditText(text);
  cbb_comname->blockSignals(false);
}

// Collects the freshly listed names and asks the finder for a port that opens. The match is
// selected by its index in the list. If no finder is set or none is usable, the edit text shows a
// notice instead of a port name.
void ProgramSettingsPage::btn_comscanClick() {
  refreshPortNames();
  QStringList names;
  for (int i = 0; i < cbb_comname->count(); ++i) names << cbb_comname->itemText(i);
  const QString usable = m_findUsable ? m_findUsable(names) : QString();
  if (!usable.isEmpty())
    cbb_comname->setCurrentIndex(cbb_comname->findText(usable));
  else
    cbb_comname->setEditText(QStringLiteral("无可用串口!"));
}

// Asks the host to write the embedded EXCEL resource ORV_XIEYI out as ORV_XIEYI.xlsx and open it,
// with no parameters.
void ProgramSettingsPage::btn1Click() {
  m_host.ExtractResAndRUN("EXCEL", "ORV_XIEYI", "ORV_XIEYI.xlsx", true, QString());
}
