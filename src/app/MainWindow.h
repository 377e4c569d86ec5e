#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

#include "AppState.h"
#include "FrameParser.h"
#include "LinkServices.h"
#include "PageHost.h"

class TerminalPage;
class UserFramesPage;
class DataWavePage;
class XYWavePage;
class TimedWavePage;
class InstrumentPage;
class FcSettingsPage;
class CsvRecordingPage;
class FlightControlPage;
class FirmwarePage;
class HelpPage;
class MavlinkPage;
class CameraPage;
class MapPage;
class QComboBox;
class QGroupBox;
class QLabel;
class LogPanel;
class QSystemTrayIcon;
class QToolButton;
class GlyphStatus;
class SplashWindow;
class WindowShadow;
class Marquee;
class NumericEdit;
class OnOffSlider;
class PageControl;
class RadioGroup;
class StatusLabel;
class SessionControl;

/// How the program was started: "-fast" and the optional port to open at once.
struct StartOptions {
  bool fast = false;
  QString port;    // fills the port box and opens the link after the settings are read
  QString baud;    // fills the baud box (with port)
  QString replay;  // a session file to replay at start
  static StartOptions fromArguments(const QStringList& args);
};

/// The main window: borderless frame with its top bar, log panel, page control with every page,
/// the program-settings page, the status bar, the serial link, the receive pump and the parser.
class MainWindow : public QWidget, public PageHost, public LinkHost, public orv::ParserHooks {
  Q_OBJECT
 public:
  explicit MainWindow(const StartOptions& options = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Life cycle.
  void FormShow();
  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, int& action);
  void CreatePages();
  void LoadMainSet();
  void SaveMainSet();
  void ExtractResAndRUN(const QString& resType, const QString& resName, const QString& resNewName,
                        bool run, const QString& sParam) override;
  void runProgram(const QString& file, const QString& params) override;
  /// Replaces what opens an extracted file (tests record instead of launching programs).
  void setFileOpener(std::function<void(const QString& file, const QString& params)> opener) {
    m_opener = std::move(opener);
  }

  // Handlers.
  void btn_linkClick();
  void btn_comscanClick();
  void btn1Click();
  void btn_clearClick();
  void ComPort1RxChar();
  void tim_listItems0Timer();
  void tim_listItems1Timer();
  void tim_listItems2Timer();
  void ReadComData();
  /// One chunk of link bytes through the receive path: counters, parser, MAVLink hand-off.
  /// The serial pump and the session replay both come here.
  /// timeUs: when the chunk arrived (µs since 1970; 0 means now), kept with GPS fixes.
  void processChunk(const QByteArray& chunk, int64_t timeUs = 0);
  /// Forgets partial frames and the decoded telemetry (a replay seeks or starts).
  void resetReceiveState();
  SessionControl* session() const { return m_session; }

  // PageHost.
  AppState& state() override { return m_state; }
  QString activeTabCaption() const override;
  bool sumCheckOn() const override;
  bool mavlinkOn() const override;
  bool flyControlOn() const override;
  void setLinkStateImage(int image) override;

  // LinkHost.
  QString comNameText() const override;
  QString baudText() const override;
  int comNameCount() const override;
  void selectComName(int index) override;
  void setComNameText(const QString& text) override;
  void appendLog(const QString& text) override;
  void reportError(const QString& text) override;

  // ParserHooks.
  void rawCapture(const uint8_t* data, size_t n) override;
  void pidFrame(int n, const int16_t (&values)[9]) override;
  void bootAnswered() override;
  void bootBoardInfo(const uint8_t* chars, size_t n) override;
  void bootBootInfo(const uint8_t* chars, size_t n) override;
  void skippedByte(uint8_t b) override;
  void sumError(uint8_t first) override;
  void checkedFrame(const uint8_t* frame, size_t len) override;
  bool userFrameEnabled(int k) override;
  void userFrame(const uint8_t* frame, size_t len) override;
  void csvTrigger(orv::CsvTrigger which) override;

  // Fields.
  bool Link_OK() const { return m_link->Link_OK; }
  T_Link_Model Link_Model() const { return m_link->Link_Model; }
  bool DATA_ERROR() const { return m_parser.DATA_ERROR; }
  /// The telemetry on screen is not live: no link (nor a playing replay), the boot loader is
  /// at work, or no good frame came for more than a second.
  bool telemetryStale() const;
  /// Real reception errors since the start: frames whose sum failed, and bytes that began no
  /// frame and no MAVLink message either.
  int64_t sumErrorCount() const { return m_sumErrors; }
  int64_t unknownByteCount() const { return m_unknownBytes; }
  orv::FrameParser& parser() { return m_parser; }
  LinkServices& link() { return *m_link; }
  QString PROGRAM_DATA_FILE() const { return m_state.PROGRAM_DATA_FILE; }
  int64_t RX_BYTES = 0;  // 64 bits: a 2 Mbaud link passes 2 GiB in three hours
  int64_t LAST_RX_COUNT = 0;
  QTimer tim_list[3];
  QList<QPixmap> sAlphaImageList_status;

  // Widgets (object names equal the member names).
  QWidget* RzPanel_main = nullptr;
  QWidget* RzStatusBar_top = nullptr;
  QLabel* RzGlyphStatus1 = nullptr;
  Marquee* RzMarqueeStatus1 = nullptr;
  QToolButton* TRzToolButton_move = nullptr;
  QToolButton* TRzToolButton_max = nullptr;
  QToolButton* TRzToolButton_close = nullptr;
  QWidget* RzSizePanel1 = nullptr;
  QToolButton* RzSizePanel1_hotspot = nullptr;
  LogPanel* RzRichEdit_log = nullptr;
  QToolButton* RzToolButton1 = nullptr;
  QToolButton* RzToolButton2 = nullptr;
  PageControl* RzPageControl_form = nullptr;
  PageControl* RzPageControl_otherfun = nullptr;
  QWidget* TabSheet_config = nullptr;
  QWidget* TabSheet_other = nullptr;
  QGroupBox* gpb_linkset = nullptr;
  RadioGroup* rdg_linkmode = nullptr;
  QComboBox* cbb_comname = nullptr;
  QComboBox* cbb_baud = nullptr;
  QToolButton* btn_comscan = nullptr;
  NumericEdit* nbe_tcp_ip[4] = {};
  NumericEdit* nbe_tcp_port = nullptr;
  NumericEdit* nbe_udp_ip[4] = {};
  NumericEdit* nbe_udp_port = nullptr;
  OnOffSlider* sSlider_datasumcheck = nullptr;
  OnOffSlider* sSlider_mavlink = nullptr;
  OnOffSlider* sSlider_flycontrol = nullptr;
  OnOffSlider* sSlider_autoreopen = nullptr;  // reopen a port that comes back after an unplug
  QToolButton* btn1 = nullptr;
  QToolButton* RzShapeButton_biglogo = nullptr;
  QWidget* RzStatusBar1 = nullptr;
  GlyphStatus* RzGlyphStatus_armed = nullptr;
  GlyphStatus* RzGlyphStatus_votage = nullptr;
  GlyphStatus* RzGlyphStatus8 = nullptr;
  StatusLabel* RzLabel3 = nullptr;
  QToolButton* btn_clear = nullptr;
  GlyphStatus* RzGlyphStatus2 = nullptr;
  QLabel* lbl_rxtx = nullptr;
  GlyphStatus* RzGlyphStatus_dataerror = nullptr;
  /// Shown while the telemetry on screen is not live (link closed or lost, boot loader, no frame
  /// for more than a second); the panes beside it are greyed out meanwhile.
  QLabel* lbl_nodata = nullptr;
  /// Shown while the EXCEL page records.
  QLabel* lbl_csv_rec = nullptr;
  StatusLabel* RzLabel_rxtx = nullptr;
  QLabel* lbl_linksta = nullptr;
  StatusLabel* RzLabel_linktype = nullptr;
  QToolButton* btn_link = nullptr;
  QSystemTrayIcon* RzTrayIcon_main = nullptr;

  // Pages (owned by their tab sheets, created by CreatePages).
  TerminalPage* terminalPage() const { return m_terminalPage; }
  UserFramesPage* userFramesPage() const { return m_userFramesPage; }
  DataWavePage* dataWavePage() const { return m_dataWavePage; }
  XYWavePage* xyWavePage() const { return m_xyWavePage; }
  TimedWavePage* timedWavePage() const { return m_timedWavePage; }
  InstrumentPage* instrumentPage() const { return m_instrumentPage; }
  FcSettingsPage* fcSettingsPage() const { return m_fcSettingsPage; }
  CsvRecordingPage* csvRecordingPage() const { return m_csvRecordingPage; }
  FlightControlPage* flightControlPage() const { return m_flightControlPage; }
  FirmwarePage* firmwarePage() const { return m_firmwarePage; }
  HelpPage* helpPage() const { return m_helpPage; }
  MavlinkPage* mavlinkPage() const { return m_mavlinkPage; }
  CameraPage* cameraPage() const { return m_cameraPage; }
  MapPage* mapPage() const { return m_mapPage; }
  /// Reads the port list afresh into the port box (its list opens, "扫描端口").
  void refreshPortNames();
  /// One look for a lost port that came back (the reopen timer's tick).
  void reopenStep();
  /// Replaces where the port list comes from (tests list pseudo-terminals).
  void setPortLister(std::function<QStringList()> lister) { m_portLister = std::move(lister); }

  /// Another copy of the program is running: this one must end without showing itself.
  bool startFailed() const;

  /// The splash window while it is open, and the drop shadow once it exists (neither with
  /// "-fast", nor where they cannot be shown).
  SplashWindow* splash() const;
  WindowShadow* shadow() const { return m_shadow; }
  /// Makes the splash window, or returns null where none can be shown (tests give a flat one).
  void setSplashFactory(std::function<SplashWindow*(QWidget* parent)> factory) {
    m_splashFactory = std::move(factory);
  }
  /// Says whether a shadow window can be shown here (tests allow one offscreen).
  void setShadowCheck(std::function<bool()> check) { m_shadowCheck = std::move(check); }

  static QString makerWebUrl();
  static QString makerShopUrl();
  static QString bannerDefaultCaption();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void buildUi();
  QWidget* buildTopBar();
  QWidget* buildStatusBar();
  QWidget* buildLogPanel();
  QWidget* buildConfigPage();
  void loadImages();
  void updateLinkControls();
  void linkLost();
  void applyStartOptions();
  void startWindowDressing();
  void createShadow();
  void wireFramePages();
  Qt::Edges edgesAt(const QPoint& pos) const;

  StartOptions m_options;
  AppState m_state;
  LinkServices* m_link = nullptr;
  SessionControl* m_session = nullptr;
  orv::FrameParser m_parser;
  QList<QWidget*> m_pages;
  TerminalPage* m_terminalPage = nullptr;
  UserFramesPage* m_userFramesPage = nullptr;
  DataWavePage* m_dataWavePage = nullptr;
  XYWavePage* m_xyWavePage = nullptr;
  TimedWavePage* m_timedWavePage = nullptr;
  InstrumentPage* m_instrumentPage = nullptr;
  FcSettingsPage* m_fcSettingsPage = nullptr;
  CsvRecordingPage* m_csvRecordingPage = nullptr;
  FlightControlPage* m_flightControlPage = nullptr;
  FirmwarePage* m_firmwarePage = nullptr;
  HelpPage* m_helpPage = nullptr;
  MavlinkPage* m_mavlinkPage = nullptr;
  CameraPage* m_cameraPage = nullptr;
  MapPage* m_mapPage = nullptr;
  int64_t m_rxTimeUs = 0;         // arrival time of the chunk being parsed
  QElapsedTimer m_lastGoodFrame;  // since the last frame whose sum held (invalid: none yet)
  int64_t m_sumErrors = 0, m_unknownBytes = 0;
  int64_t m_stepErrors = 0;    // errors since the last status step
  int64_t m_chunkSkipped = 0;  // bytes the frame parser skipped in the chunk being parsed
  int64_t m_skipBalance = 0;   // skipped bytes not yet judged against MAVLink messages
  std::deque<std::pair<qint64, int64_t>> m_errorHistory;  // (ms, errors) of the last second
  bool m_shown = false;
  bool m_closing = false;
  QString m_banner;
  std::function<void(const QString&, const QString&)> m_opener;
  std::function<QStringList()> m_portLister = orv::systemPortNames;
  QTimer m_reopenTimer;
  std::function<SplashWindow*(QWidget*)> m_splashFactory;
  std::function<bool()> m_shadowCheck;
  QPointer<SplashWindow> m_splash;
  WindowShadow* m_shadow = nullptr;
};
