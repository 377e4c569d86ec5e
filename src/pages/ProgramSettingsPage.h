#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "PageHost.h"

class NumericEdit;
class OnOffSlider;
class QComboBox;
class QGroupBox;
class QToolButton;
class QVBoxLayout;
class RadioGroup;
namespace orv {
class IniFile;
}

/// The "程序设置" page: how to reach the flight controller (link kind, port, rate, network
/// addresses), the program's switches (sum check, MAVLink, flight control, reopening a port
/// that comes back) and whatever other settings groups are added below them. Its settings are
/// the link sections of MainSet.INI.
class ProgramSettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit ProgramSettingsPage(PageHost& host, QWidget* parent = nullptr);

  void LoadMainSet();
  /// Writes MainSet.INI; a failure is logged and noted for the question at close.
  void SaveMainSet();
  /// Further sections of the same file (the session settings), read and written with it.
  std::function<void(const orv::IniFile&)> loadMore;
  std::function<void(orv::IniFile&)> saveMore;
  /// Another settings group under the switches.
  void addGroup(QWidget* group);

  QString portText() const;
  QString baudText() const;
  /// Shows a port and rate (given at start, or a link that opened under another name).
  void showPort(const QString& port, const QString& baud);
  /// The link settings are locked while a link is open.
  void setLinkOpen(bool open);
  bool serialChosen() const;
  bool sumCheckOn() const;
  bool mavlinkOn() const;
  bool flyControlOn() const;
  bool autoReopenOn() const;

  /// Reads the port list afresh into the port box (its list opens, "扫描端口").
  void refreshPortNames();
  /// Replaces where the port list comes from (tests list pseudo-terminals).
  void setPortLister(std::function<QStringList()> lister) { m_portLister = std::move(lister); }
  /// Finds the first of the listed ports that opens ("扫描端口"); the link owner answers.
  void setUsablePortFinder(std::function<QString(const QStringList&)> finder) {
    m_findUsable = std::move(finder);
  }
  void btn_comscanClick();
  void btn1Click();

  // Widgets (object names equal the member names).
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

 signals:
  void sumCheckChanged(bool on);
  void mavlinkChanged(bool on);
  void autoReopenChanged(bool on);

 private:
  PageHost& m_host;
  QVBoxLayout* m_groups = nullptr;
  std::function<QStringList()> m_portLister;
  std::function<QString(const QStringList&)> m_findUsable;
};
