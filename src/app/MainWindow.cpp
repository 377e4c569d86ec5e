#include "MainWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QUrl>
#include <utility>

#include "CameraPage.h"
#include "CsvRecordingPage.h"
#include "DataWavePage.h"
#include "EmbeddedFiles.h"
#include "FcSettingsPage.h"
#include "FirmwarePage.h"
#include "FirmwareUpload.h"
#include "FlightControlPage.h"
#include "HelpPage.h"
#include "InstrumentPage.h"
#include "LogDrawer.h"
#include "MakerLinks.h"
#include "MapPage.h"
#include "MavlinkPage.h"
#include "PageControl.h"
#include "PidUpload.h"
#include "ProgramSettingsPage.h"
#include "SessionControl.h"
#include "StatusBar.h"
#include "TerminalPage.h"
#include "TimedWavePage.h"
#include "TitleBar.h"
#include "UiMessages.h"
#include "UserFramesPage.h"
#include "WindowDressing.h"
#include "XYWavePage.h"

MainWindow::MainWindow(const StartOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_options(options) {
  setObjectName("Form_main");
  setWindowTitle(QStringLiteral("ORVEX地面站v4"));
  setAcceptDrops(true);
  // The data folder comes first: the pages read their settings while they are created.
  const QString folder = GetSpecialFolderPath(CSIDL_PERSONAL) + QStringLiteral("/ORV_TC/");
  QDir().mkpath(folder);
  m_state.PROGRAM_DATA_FILE = folder;
  // The acknowledgement event starts signalled and is reset at once.
  m_state.ack.Event_GetCheck.set();
  m_state.ack.Event_GetCheck.reset();

  m_dressing = new WindowDressing(*this);
  m_files = new EmbeddedFiles(*this, folder);
  m_link = new LinkController(this, this);
  m_receive = new ReceivePath(m_state, this);
  m_session = new SessionControl(*this, m_state, *m_link, *m_receive);
  buildUi();
  createPages();
  wirePages();

  m_link->setReceiver(m_receive);
  m_step = new QTimer(this);
  m_step->setObjectName("tim_listItem1");
  m_step->setInterval(50);
  m_step->setTimerType(Qt::PreciseTimer);
  connect(m_step, &QTimer::timeout, this, &MainWindow::tim_listItems1Timer);
  m_step->start();
  resize(1200, 740);
}

MainWindow::~MainWindow() {
  m_dressing->end();
  stopEverything();
  // The pages and their workers use the state, the receive path and the link held by this
  // window, which C++ destroys before the base class deletes the children: the pages go here,
  // while all of it is still alive.
  m_terminal = nullptr;
  for (QWidget* page : std::exchange(m_pages, {})) delete page;
}

void MainWindow::createPages() {
  struct PageDef {
    const char* sheet;
    std::function<QWidget*(QWidget*)> create;
  };
  // Creation order: each page reads its settings file here. Listeners of the receive path
  // hear it in this order.
  const PageDef defs[] = {
      {"TabSheet_rx1", [this](QWidget* p) { return m_terminal = new TerminalPage(*this, p); }},
      {"TabSheet_rx2", [this](QWidget* p) { return new UserFramesPage(*this, p); }},
      {"TabSheet_wave", [this](QWidget* p) { return new DataWavePage(*this, p); }},
      {"TabSheet_wave2", [this](QWidget* p) { return new XYWavePage(*this, p); }},
      {"TabSheet_wave3", [this](QWidget* p) { return new TimedWavePage(*this, p); }},
      {"TabSheet_state", [this](QWidget* p) { return new InstrumentPage(*this, p); }},
      {"TabSheet_set", [this](QWidget* p) { return new FcSettingsPage(*this, p); }},
      {"TabSheet_excel", [this](QWidget* p) { return new CsvRecordingPage(*this, p); }},
      {"TabSheet_control", [this](QWidget* p) { return new FlightControlPage(*this, p); }},
      {"TabSheet_binup", [this](QWidget* p) { return new FirmwarePage(*this, p); }},
      {"TabSheet_help", [this](QWidget* p) { return new HelpPage(*this, p); }},
      {"TabSheet_mavlink", [this](QWidget* p) { return new MavlinkPage(*this, p); }},
      {"TabSheet_cam", [this](QWidget* p) { return new CameraPage(*this, p); }},
      {"TabSheet_map", [this](QWidget* p) { return new MapPage(*this, p); }},
      {"TabSheet_config",
       [this](QWidget* p) { return m_settings = new ProgramSettingsPage(*this, p); }},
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

void MainWindow::wirePages() {
  // What the parser finds goes to the pages that listen, in the order of their tabs.
  for (QWidget* page : m_pages)
    if (auto* hooks = dynamic_cast<orv::ParserHooks*>(page)) m_receive->addListener(hooks);
  connect(m_receive, &ReceivePath::restarted, &m_events, &PageEvents::receiveRestarted);
  orv::WaveFeed* feed = &page<DataWavePage>()->waveFeed();
  m_receive->parser().setWaveFeed(feed);
  auto* userFrames = page<UserFramesPage>();
  userFrames->setWaveFeed(feed);
  CsvRecordingPage* csv = page<CsvRecordingPage>();
  userFrames->setValueStored([csv](int s) { csv->userValueDecoded(s); });
  m_link->services().onSent = [this](const QByteArray& bytes) {
    m_session->sent(bytes);
    if (m_terminal) m_terminal->sentCapture(bytes);
  };

  // The settings page edits what the link and the receive path do.
  m_settings->addGroup(m_session->buildSettingsGroup(m_settings));
  m_settings->loadMore = [this](const orv::IniFile& ini) { m_session->loadSettings(ini); };
  m_settings->saveMore = [this](orv::IniFile& ini) { m_session->saveSettings(ini); };
  m_settings->setUsablePortFinder(
      [this](const QStringList& names) { return m_link->firstUsablePort(names); });
  connect(m_settings, &ProgramSettingsPage::sumCheckChanged, m_receive, &ReceivePath::setSumCheck);
  connect(m_settings, &ProgramSettingsPage::mavlinkChanged, m_receive, &ReceivePath::setMavlinkOn);
  connect(m_settings, &ProgramSettingsPage::autoReopenChanged, m_link,
          &LinkController::setAutoReopen);
  m_receive->setSumCheck(m_settings->sumCheckOn());
  m_receive->setMavlinkOn(m_settings->mavlinkOn());
  m_link->setAutoReopen(m_settings->autoReopenOn());
  m_link->setSerialCheck([this] { return m_settings->serialChosen(); });

  connect(m_link, &LinkController::stateChanged, this, &MainWindow::updateLinkControls);
  connect(m_link, &LinkController::opened, this, [this](const QString& port, int baud) {
    // A reopened port may have another name; the boxes show the link that is open.
    m_settings->showPort(port, QString::number(baud));
    updateLinkControls();
    emit m_events.linkOpened();
  });
  connect(m_statusBar, &StatusBar::linkClicked, this, &MainWindow::btn_linkClick);
  connect(m_statusBar, &StatusBar::clearClicked, this, &MainWindow::btn_clearClick);
}

void MainWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (std::exchange(m_shown, true)) return;
  m_settings->LoadMainSet();
  AddLog(QStringLiteral("欢迎使用ORVEX地面站！"));
  AddLog(QStringLiteral("ORVEX官网：") + orv::makerWebUrl());
  AddLog(QStringLiteral("ORVEX淘宝店：") + orv::makerShopUrl());
  AddLog(QStringLiteral("ORVEX技术交流群：100200300"));
  if (!m_options.port.isEmpty()) {
    m_settings->showPort(m_options.port, m_options.baud);
    if (!Link_OK()) btn_linkClick();
  }
  if (!m_options.replay.isEmpty()) m_session->startReplay(m_options.replay);
  // The splash window and the drop shadow are shown only without "-fast".
  if (!m_options.fast) m_dressing->start();
}

bool MainWindow::startFailed() const {
  auto* camera = page<CameraPage>();
  return camera && camera->serverFailed();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (m_closing || startFailed()) {
    e->accept();
    return;
  }
  // Every page saves its settings; a file that could not be written is named before the window
  // goes, with the system's reason, and the user may free the disk and try again.
  for (;;) {
    m_state.saveFailures.clear();
    bool canClose = true;
    m_settings->SaveMainSet();
    page<TerminalPage>()->FormCloseQuery(this, canClose);
    page<DataWavePage>()->FormCloseQuery(this, canClose);
    page<TimedWavePage>()->FormCloseQuery(this, canClose);
    page<FcSettingsPage>()->FormCloseQuery(this, canClose);
    page<MapPage>()->FormCloseQuery(this, canClose);
    if (!canClose) {
      e->ignore();
      return;
    }
    page<FlightControlPage>()->SaveControlSet();
    page<CameraPage>()->saveSettings();
    page<CsvRecordingPage>()->saveSettings();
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
  page<TerminalPage>()->FormClose(this, action);
  page<CsvRecordingPage>()->FormClose(this, action);
  page<FlightControlPage>()->FormClose(this, action);
  page<FirmwarePage>()->FormClose(this, action);
  page<CameraPage>()->FormClose(this, action);
  m_session->stopReplay();
  m_session->linkClosed();
  stopEverything();
  m_dressing->end();
  e->accept();
}

void MainWindow::stopEverything() {
  // The upgrade worker and PID uploads wait on this window's acknowledgement pair: they end
  // before the state they use goes away.
  if (auto* firmware = page<FirmwarePage>()) firmware->uploader().stopAll();
  stopAllUploads();
  m_step->stop();
}

void MainWindow::ExtractResAndRUN(const QString& resType, const QString& resName,
                                  const QString& resNewName, bool run, const QString& sParam) {
  m_files->extract(resType, resName, resNewName, run, sParam);
}

void MainWindow::runProgram(const QString& file, const QString& params) {
  m_files->open(file, params);
}

QString MainWindow::activeTabCaption() const { return m_tabs->tabText(m_tabs->currentIndex()); }
bool MainWindow::sumCheckOn() const { return m_settings->sumCheckOn(); }
bool MainWindow::mavlinkOn() const { return m_settings->mavlinkOn(); }
bool MainWindow::flyControlOn() const { return m_settings->flyControlOn(); }
void MainWindow::setLinkStateImage(int image) { m_statusBar->setLinkStateImage(image); }
void MainWindow::setFileOpener(std::function<void(const QString&, const QString&)> opener) {
  m_files->setOpener(std::move(opener));
}
void MainWindow::setPortLister(std::function<QStringList()> lister) {
  m_settings->setPortLister(std::move(lister));
}

void MainWindow::appendLog(const QString& text) {
  m_log->addLine(text);
  m_titleBar->showLine(text);
}

void MainWindow::reportError(const QString& text) { showMessage(this, MessageKind::Error, text); }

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

void MainWindow::tim_listItems1Timer() {
  m_statusBar->step();
  emit m_events.step();  // pending view text goes on screen, live charts follow
}

void MainWindow::tim_listItems2Timer() { m_titleBar->bannerTimer(); }

void MainWindow::btn_clearClick() {
  m_receive->clearCounters();
  link().TX_BYTES = 0;
  emit m_events.cleared();
}

void MainWindow::btn_linkClick() {
  if (!m_settings->serialChosen()) return;
  if (!Link_OK())
    m_link->open(m_settings->portText(), m_settings->baudText());
  else
    m_link->close();
}

void MainWindow::updateLinkControls() {
  const bool open = Link_OK();
  m_settings->setLinkOpen(open);
  m_statusBar->showLink(open, m_link->portName(), QString::number(m_link->baud()));
}
