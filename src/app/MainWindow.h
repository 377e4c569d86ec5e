#pragma once
#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "AppState.h"
#include "CommandLine.h"
#include "LinkController.h"
#include "PageEvents.h"
#include "PageHost.h"
#include "ReceivePath.h"

class EmbeddedFiles;
class LogDrawer;
class PageControl;
class ProgramSettingsPage;
class SessionControl;
class StatusBar;
class TerminalPage;
class TitleBar;
class WindowDressing;

/// The main window: it makes the shared state, the link, the receive path, the session
/// recorder and every page, wires them together, and carries the window's own parts (title
/// bar, log drawer, page tabs, status bar). Pages and tests find widgets by their object names.
class MainWindow : public QWidget, public PageHost, public LinkHost {
  Q_OBJECT
 public:
  explicit MainWindow(const StartOptions& options = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  /// The page of the given class (each exists once).
  template <class P>
  P* page() const {
    return findChild<P*>();
  }
  ReceivePath& receive() { return *m_receive; }
  LinkController& linkController() { return *m_link; }
  LinkServices& link() { return m_link->services(); }
  SessionControl* session() const { return m_session; }
  bool Link_OK() const { return m_link->isOpen(); }
  QString PROGRAM_DATA_FILE() const { return m_state.PROGRAM_DATA_FILE; }

  void tim_listItems1Timer();  // the 50 ms status step
  void tim_listItems2Timer();  // the banner's timer
  void btn_linkClick();
  void btn_clearClick();
  void reopenStep() { m_link->reopenStep(); }
  /// Replaces where the port list comes from (tests list pseudo-terminals).
  void setPortLister(std::function<QStringList()> lister);
  /// Replaces what opens an extracted file (tests record instead of launching programs).
  void setFileOpener(std::function<void(const QString& file, const QString& params)> opener);

  // PageHost.
  AppState& state() override { return m_state; }
  PageEvents& events() override { return m_events; }
  QString activeTabCaption() const override;
  bool sumCheckOn() const override;
  bool mavlinkOn() const override;
  bool flyControlOn() const override;
  void ExtractResAndRUN(const QString& resType, const QString& resName, const QString& resNewName,
                        bool run, const QString& sParam) override;
  void runProgram(const QString& file, const QString& params) override;
  void setLinkStateImage(int image) override;
  // LinkHost.
  void appendLog(const QString& text) override;
  void reportError(const QString& text) override;

  /// Another copy of the program is running: this one must end without showing itself.
  bool startFailed() const;
  /// The splash window and the drop shadow (neither with "-fast").
  WindowDressing& dressing() { return *m_dressing; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void buildUi();
  void createPages();
  void wirePages();
  void saveSettings();
  void stopEverything();
  void updateLinkControls();

  StartOptions m_options;
  AppState m_state;
  PageEvents m_events;
  LinkController* m_link = nullptr;
  ReceivePath* m_receive = nullptr;
  SessionControl* m_session = nullptr;
  QList<QWidget*> m_pages;
  ProgramSettingsPage* m_settings = nullptr;
  TerminalPage* m_terminal = nullptr;
  PageControl* m_tabs = nullptr;
  TitleBar* m_titleBar = nullptr;
  LogDrawer* m_log = nullptr;
  StatusBar* m_statusBar = nullptr;
  QTimer* m_step = nullptr;  // "tim_listItem1"
  bool m_shown = false;
  bool m_closing = false;
  EmbeddedFiles* m_files = nullptr;
  WindowDressing* m_dressing = nullptr;
};
