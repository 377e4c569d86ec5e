#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QProcess>
#include <QSaveFile>
#include <QScrollBar>
#include <QSerialPort>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QUrl>
#include <utility>

#include "CameraPage.h"
#include "CsvRecordingPage.h"
#include "DataWavePage.h"
#include "FcSettingsPage.h"
#include "FilePath.h"
#include "FirmwarePage.h"
#include "FirmwareUpload.h"
#include "FlightControlPage.h"
#include "HelpPage.h"
#include "IniFile.h"
#include "InstrumentPage.h"
#include "LogPanel.h"
#include "MapPage.h"
#include "Marquee.h"
#include "MavlinkPage.h"
#include "NumberFormat.h"
#include "NumericEdit.h"
#include "OnOffSlider.h"
#include "PageControl.h"
#include "PidUpload.h"
#include "RadioGroup.h"
#include "SessionControl.h"
#include "SplashWindow.h"
#include "StatusLabel.h"
#include "TerminalPage.h"
#include "TimedWavePage.h"
#include "UiMessages.h"
#include "UserFramesPage.h"
#include "WindowShadow.h"
#include "XYWavePage.h"

StartOptions StartOptions::fromArguments(const QStringList& args) {
  StartOptions o;
  // Only the first argument, compared exactly, means "-fast".
  o.fast = args.size() > 1 && args[1] == QLatin1String("-fast");
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--port") && i + 1 < args.size())
      o.port = args[++i];
    else if (args[i] == QLatin1String("--baud") && i + 1 < args.size())
      o.baud = args[++i];
    else if (args[i] == QLatin1String("--replay") && i + 1 < args.size())
      o.replay = args[++i];
  }
  return o;
}

QString MainWindow::makerWebUrl() { return QStringLiteral("https://www.orvex.example/"); }
QString MainWindow::makerShopUrl() { return QStringLiteral("https://shop.orvex.example/"); }
QString MainWindow::bannerDefaultCaption() {
  return QStringLiteral("ORVEX地面站   更多资料->ORVEX官网:") + makerWebUrl();
}

MainWindow::MainWindow(const StartOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_options(options),
      m_parser(m_state.tele, *this) {
  setObjectName("Form_main");
  setWindowTitle(QStringLiteral("ORVEX地面站v4"));
  m_link = new LinkServices(this, this);
  setLinkServices(m_link);
  connect(m_link->ComPort1, &QSerialPort::readyRead, this, &MainWindow::ComPort1RxChar);
  // Sessions are recorded from the opening of the link until it closes or the port is lost.
  m_session = new SessionControl(*this);
  m_link->onSent = [this](const QByteArray& bytes) {
    m_session->sent(bytes);
    if (m_terminalPage) m_terminalPage->sentCapture(bytes);
  };
  connect(m_link, &LinkServices::portLost, m_session, &SessionControl::linkClosed);
  setAcceptDrops(true);
  connect(m_link, &LinkServices::portLost, this, &MainWindow::linkLost);
  m_reopenTimer.setObjectName("tim_reopen");
  m_reopenTimer.setInterval(500);
  connect(&m_reopenTimer, &QTimer::timeout, this, &MainWindow::reopenStep);

  // The data folder comes first: the pages read their settings while they are created.
  QString path = GetSpecialFolderPath(CSIDL_PERSONAL) + QStringLiteral("/ORV_TC/");
  QDir().mkpath(path);
  m_state.PROGRAM_DATA_FILE = path;

  loadImages();
  buildUi();
  CreatePages();
  m_parser.DATA_ERROR = true;
  m_parser.setAckChannel(&m_state.ack);
  m_parser.setBootLink(&m_state.boot);
  m_parser.setWaveFeed(&m_dataWavePage->waveFeed());
  wireFramePages();
  m_timedWavePage->setMavlinkPage(m_mavlinkPage);
  m_instrumentPage->setCalibrationButtons(
      m_fcSettingsPage->btn_cal_acc, m_fcSettingsPage->btn_cal_gyr, m_fcSettingsPage->btn_cal_mag);
  // Bytes and sequence numbers from before the switch went off are stale when it comes on.
  connect(sSlider_mavlink, &OnOffSlider::toggled, this, [this](bool on) {
    if (on) m_mavlinkPage->restartDecoding();
  });
  // The acknowledgement event starts signalled and is reset at once.
  m_state.ack.Event_GetCheck.set();
  m_state.ack.Event_GetCheck.reset();

  // Timer list: item 0 is the one-shot receive pump, item 1 the status step, item 2 the banner.
  tim_list[0].setObjectName("tim_listItem0");
  tim_list[0].setInterval(40);
  tim_list[0].setTimerType(Qt::PreciseTimer);
  tim_list[0].setSingleShot(true);
  tim_list[1].setObjectName("tim_listItem1");
  tim_list[1].setInterval(50);
  tim_list[1].setTimerType(Qt::PreciseTimer);
  tim_list[2].setObjectName("tim_listItem2");
  tim_list[2].setInterval(5000);
  connect(&tim_list[0], &QTimer::timeout, this, &MainWindow::tim_listItems0Timer);
  connect(&tim_list[1], &QTimer::timeout, this, &MainWindow::tim_listItems1Timer);
  connect(&tim_list[2], &QTimer::timeout, this, &MainWindow::tim_listItems2Timer);
  tim_list[0].start();
  tim_list[1].start();

  m_opener = [](const QString& file, const QString& params) {
    if (QFileInfo(file).isExecutable() && !file.endsWith(".xlsx") && !file.endsWith(".png")) {
      QProcess::startDetached(file, QProcess::splitCommand(params), QFileInfo(file).absolutePath());
    } else {
      QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    }
  };
  m_splashFactory = [](QWidget* parent) -> SplashWindow* {
    return SplashWindow::sceneAvailable() ? new SplashWindow(parent) : nullptr;
  };
  m_shadowCheck = &WindowShadow::supported;
  resize(1200, 740);
}

MainWindow::~MainWindow() {
  delete m_shadow;
  // The upgrade worker waits on this window's acknowledgement pair: it ends first.
  if (m_firmwarePage) m_firmwarePage->uploader().stopAll();
  // The pages and their workers use the state, the parser and the link held by this window,
  // which C++ destroys before the base class deletes the children: stop the workers and delete
  // the pages here, while all of it is still alive.
  for (QTimer& t : tim_list) t.stop();
  m_reopenTimer.stop();
  stopAllUploads();
  const QList<QWidget*> pages = std::exchange(m_pages, {});
  m_terminalPage = nullptr;
  m_userFramesPage = nullptr;
  m_dataWavePage = nullptr;
  m_xyWavePage = nullptr;
  m_timedWavePage = nullptr;
  m_instrumentPage = nullptr;
  m_fcSettingsPage = nullptr;
  m_csvRecordingPage = nullptr;
  m_flightControlPage = nullptr;
  m_firmwarePage = nullptr;
  m_helpPage = nullptr;
  m_mavlinkPage = nullptr;
  m_cameraPage = nullptr;
  m_mapPage = nullptr;
  for (QWidget* page : pages) delete page;
  setLinkServices(nullptr);
}

void MainWindow::CreatePages() {
  struct PageDef {
    const char* sheet;
    std::function<QWidget*(QWidget*)> create;
  };
  // Creation order: each page reads its settings file here.
  const PageDef defs[] = {
      {"TabSheet_rx1", [this](QWidget* p) { return m_terminalPage = new TerminalPage(*this, p); }},
      {"TabSheet_rx2",
       [this](QWidget* p) { return m_userFramesPage = new UserFramesPage(*this, p); }},
      {"TabSheet_wave", [this](QWidget* p) { return m_dataWavePage = new DataWavePage(*this, p); }},
      {"TabSheet_wave2", [this](QWidget* p) { return m_xyWavePage = new XYWavePage(*this, p); }},
      {"TabSheet_wave3",
       [this](QWidget* p) { return m_timedWavePage = new TimedWavePage(*this, p); }},
      {"TabSheet_state",
       [this](QWidget* p) { return m_instrumentPage = new InstrumentPage(*this, p); }},
      {"TabSheet_set",
       [this](QWidget* p) { return m_fcSettingsPage = new FcSettingsPage(*this, p); }},
      {"TabSheet_excel",
       [this](QWidget* p) { return m_csvRecordingPage = new CsvRecordingPage(*this, p); }},
      {"TabSheet_control",
       [this](QWidget* p) { return m_flightControlPage = new FlightControlPage(*this, p); }},
      {"TabSheet_binup",
       [this](QWidget* p) { return m_firmwarePage = new FirmwarePage(*this, p); }},
      {"TabSheet_help", [this](QWidget* p) { return m_helpPage = new HelpPage(*this, p); }},
      {"TabSheet_mavlink",
       [this](QWidget* p) { return m_mavlinkPage = new MavlinkPage(*this, p); }},
      {"TabSheet_cam", [this](QWidget* p) { return m_cameraPage = new CameraPage(*this, p); }},
      {"TabSheet_map", [this](QWidget* p) { return m_mapPage = new MapPage(*this, p); }},
  };
  for (const PageDef& d : defs) {
    QWidget* sheet = findChild<QWidget*>(QLatin1String(d.sheet));
    Q_ASSERT(sheet);
    QWidget* page = d.create(sheet);
    page->setWindowFlags(Qt::Widget);
    sheet->layout()->addWidget(page);
    page->show();
    m_pages << page;
  }
}

void MainWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!m_shown) {
    m_shown = true;
    FormShow();
  }
}

void MainWindow::FormShow() {
  LoadMainSet();
  AddLog(QStringLiteral("欢迎使用ORVEX地面站！"));
  AddLog(QStringLiteral("ORVEX官网：") + makerWebUrl());
  AddLog(QStringLiteral("ORVEX淘宝店：") + makerShopUrl());
  AddLog(QStringLiteral("ORVEX技术交流群：100200300"));
  applyStartOptions();
  if (!m_options.replay.isEmpty()) m_session->startReplay(m_options.replay);
  // The splash window and the drop shadow are shown only without "-fast".
  if (!m_options.fast) startWindowDressing();
}

void MainWindow::startWindowDressing() {
  SplashWindow* splash = m_splashFactory ? m_splashFactory(this) : nullptr;
  // Without a 3-D scene the splash could never show its way in: no splash, but the shadow
  // needs no scene, only a compositor.
  if (!splash) return createShadow();
  m_splash = splash;
  splash->setAttribute(Qt::WA_DeleteOnClose);
  // Modal for the whole program: the main window waits until the user enters. The shadow comes
  // only after the splash has gone.
  splash->setWindowModality(Qt::ApplicationModal);
  connect(splash, &QDialog::finished, this, &MainWindow::createShadow);
  splash->show();
}

void MainWindow::createShadow() {
  if (m_closing || m_shadow) return;
  // No compositor, or a platform where a program cannot place its own windows: no shadow.
  if (!m_shadowCheck || !m_shadowCheck()) return;
  m_shadow = new WindowShadow;
  m_shadow->setParentForm(this);
  m_shadow->setShadowColor(Qt::black);
  m_shadow->setShadowOffset(0);
  m_shadow->setActive(true);
}

SplashWindow* MainWindow::splash() const { return m_splash.data(); }

void MainWindow::applyStartOptions() {
  if (m_options.port.isEmpty()) return;
  rdg_linkmode->setItemIndex(0);
  cbb_comname->setEditText(m_options.port);
  if (!m_options.baud.isEmpty()) {
    const int i = cbb_baud->findText(m_options.baud);
    if (i >= 0) cbb_baud->setCurrentIndex(i);
    cbb_baud->setEditText(m_options.baud);
  }
  if (!Link_OK()) btn_linkClick();
}

bool MainWindow::startFailed() const { return m_cameraPage && m_cameraPage->serverFailed(); }

void MainWindow::closeEvent(QCloseEvent* e) {
  if (m_closing || startFailed()) {
    e->accept();
    return;
  }
  bool canClose = true;
  // Every page saves its settings; a file that could not be written is named before the window
  // goes, with the system's reason, and the user may free the disk and try again.
  for (;;) {
    m_state.saveFailures.clear();
    FormCloseQuery(this, canClose);
    if (!canClose) {
      e->ignore();
      return;
    }
    m_flightControlPage->SaveControlSet();
    m_cameraPage->saveSettings();
    m_csvRecordingPage->saveSettings();
    if (m_state.saveFailures.isEmpty()) break;
    const int answer =
        askQuestion(this,
                    QStringLiteral("以下设置文件无法保存，关闭后这些设置将丢失：\n\n%1\n\n"
                                   "可以先检查数据文件夹（磁盘空间、写入权限）再重试。")
                        .arg(m_state.saveFailures.join('\n')),
                    {QStringLiteral("重试"), QStringLiteral("仍然关闭")}, 1);
    if (answer != 0) break;
  }
  m_closing = true;
  int action = 0;
  FormClose(this, action);
  e->accept();
}

void MainWindow::FormCloseQuery(QObject* sender, bool& canClose) {
  Q_UNUSED(sender);
  SaveMainSet();
  m_terminalPage->FormCloseQuery(this, canClose);
  m_dataWavePage->FormCloseQuery(this, canClose);
  m_timedWavePage->FormCloseQuery(this, canClose);
  m_fcSettingsPage->FormCloseQuery(this, canClose);
  m_mapPage->FormCloseQuery(this, canClose);
}

void MainWindow::FormClose(QObject* sender, int& action) {
  Q_UNUSED(sender);
  m_terminalPage->FormClose(this, action);
  m_csvRecordingPage->FormClose(this, action);
  m_flightControlPage->FormClose(this, action);
  m_firmwarePage->FormClose(this, action);
  m_cameraPage->FormClose(this, action);
  m_session->stopReplay();
  m_session->linkClosed();
  // PID uploads end before the state they use goes away.
  stopAllUploads();
  for (QTimer& t : tim_list) t.stop();
  if (RzTrayIcon_main) RzTrayIcon_main->hide();
  if (m_splash) m_splash->close();
  delete m_shadow;
  m_shadow = nullptr;
}

void MainWindow::LoadMainSet() {
  orv::IniFile ini(orv::filePath(m_state.PROGRAM_DATA_FILE + "MainSet.INI"));
  rdg_linkmode->setItemIndex(ini.readInteger("LINK", "Mode", 0));
  cbb_comname->setEditText(QString::fromStdString(ini.readString("COM_SET", "COM_Name", "COM1")));
  const int baud = ini.readInteger("COM_SET", "COM_Baud", 0);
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
  m_session->setRecordingEnabled(ini.readBool("SESSION", "Record", true));
  m_session->setCapMiB(ini.readInteger("SESSION", "CapMB", SessionControl::kDefaultCapMiB));
  sSlider_autoreopen->setOn(ini.readBool("COM_SET", "AutoReopen", true));
}

void MainWindow::SaveMainSet() {
  orv::IniFile ini(orv::filePath(m_state.PROGRAM_DATA_FILE + "MainSet.INI"));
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
  ini.writeBool("SESSION", "Record", m_session->recordingEnabled());
  ini.writeInteger("SESSION", "CapMB", m_session->capMiB());
  std::string error;
  if (!ini.save(&error)) {
    AddLog(QStringLiteral("设置文件MainSet.INI保存失败：") + QString::fromStdString(error));
    noteSaveFailure(m_state, QString::fromStdString(ini.path()), QString::fromStdString(error));
  }
}

void MainWindow::ExtractResAndRUN(const QString& resType, const QString& resName,
                                  const QString& resNewName, bool run, const QString& sParam) {
  const QString res = QStringLiteral(":/embedded/%1/%2").arg(resType, resName);
  QFile in(res);
  if (!in.open(QIODevice::ReadOnly)) {
    showMessage(this, MessageKind::Error,
                QStringLiteral("程序中没有找到资源 %1/%2，无法生成文件“%3”。")
                    .arg(resType, resName, resNewName));
    return;
  }
  const QString target = m_state.PROGRAM_DATA_FILE + resNewName;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
    showMessage(this, MessageKind::Error,
                QStringLiteral("无法写入文件“%1”：%2").arg(target, out.errorString()));
    return;
  }
  if (resType == QLatin1String("EXEFILE"))
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
  if (!run) return;
  // Open it a second later, as the shell may still hold the file; no wait on the GUI thread.
  QTimer::singleShot(1000, this, [this, target, sParam] {
    if (QFileInfo::exists(target) && m_opener) m_opener(target, sParam);
  });
}

void MainWindow::runProgram(const QString& file, const QString& params) {
  if (m_opener) m_opener(file, params);
}

void MainWindow::btn1Click() {
  ExtractResAndRUN("EXCEL", "ORV_XIEYI", "ORV_XIEYI.xlsx", true, QString());
}

QString MainWindow::activeTabCaption() const {
  return RzPageControl_form->tabText(RzPageControl_form->currentIndex());
}
bool MainWindow::sumCheckOn() const { return sSlider_datasumcheck->isOn(); }
bool MainWindow::mavlinkOn() const { return sSlider_mavlink->isOn(); }
bool MainWindow::flyControlOn() const { return sSlider_flycontrol->isOn(); }

QString MainWindow::comNameText() const { return cbb_comname->currentText(); }
QString MainWindow::baudText() const { return cbb_baud->currentText(); }
int MainWindow::comNameCount() const { return cbb_comname->count(); }
void MainWindow::selectComName(int index) { cbb_comname->setCurrentIndex(index); }
void MainWindow::setComNameText(const QString& text) { cbb_comname->setEditText(text); }

void MainWindow::appendLog(const QString& text) {
  RzRichEdit_log->addLine(text);
  RzRichEdit_log->verticalScrollBar()->setValue(RzRichEdit_log->verticalScrollBar()->maximum());
  RzMarqueeStatus1->setCaption(text);
  tim_list[2].setInterval(1);
  tim_list[2].start();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.size() == 1 && urls[0].isLocalFile()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  // A file dropped onto the window is replayed (the reader tells a session file from others).
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.size() != 1 || !urls[0].isLocalFile()) return;
  e->acceptProposedAction();
  const QString path = urls[0].toLocalFile();
  QTimer::singleShot(0, this, [this, path] { m_session->startReplay(path); });
}

void MainWindow::reportError(const QString& text) { showMessage(this, MessageKind::Error, text); }
