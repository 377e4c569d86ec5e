#pragma once
#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <array>

#include "PageHost.h"
#include "Uplink.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class JoystickInput;
class RadioGroup;

/// The "飞行控制" page: ten remote-control channels on sliders, driven every 20 ms by joystick
/// axes and buttons (and the keys bound to buttons), sent as the RC data frame while the main
/// window's flight-control switch is on. The assignment lives in "ControlSet.INI".
class FlightControlPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSticks = 4;  // THR, YAW, ROL, PIT
  static constexpr int kAux = 6;     // AUX1 … AUX6

  explicit FlightControlPage(PageHost& host, QWidget* parent = nullptr);
  ~FlightControlPage() override;
  /// Saves "ControlSet.INI".
  void FormClose(QObject* sender, int& action);

  void LoadControlSet();
  void SaveControlSet();
  /// The 20 ms step: joystick, sliders, and the RC frame while the switch is on.
  void tim_updataTimer();
  /// −500 … +500 from the axis the box's letter selects; 0 for any other text.
  int ReadAxis(const QComboBox* box) const;
  /// A waiting press of the button the box names ("Button1" … "Button20"), consumed.
  bool ButtonPressed(const QComboBox* box);
  void SendRcData();
  /// THR, YAW, ROL, PIT, AUX1 … AUX6 as the sliders stand.
  orv::RcChannels channels() const;
  JoystickInput& joystick() { return *m_joystick; }

  // Channel k: THR, YAW, ROL, PIT are 0 … 3, AUX1 … AUX6 are 4 … 9.
  std::array<QSlider*, orv::kRcChannels> AdvTrackBar{};
  std::array<QLabel*, orv::kRcChannels> lbl_val{};
  std::array<QComboBox*, orv::kRcChannels> cbb_joy{};
  std::array<QCheckBox*, orv::kRcChannels> chk_joy_f{};
  std::array<RadioGroup*, kAux> rdg_control_type{};
  std::array<QComboBox*, kAux> cbb_button{};
  /// Which axes the joystick has and which letter reads each.
  QLabel* lbl_joy_axes = nullptr;
  QTimer tim_updata;
  static constexpr int kTickMs = 20, kWaitingTickMs = 250;  // live; hidden with nothing to send

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* buildChannelGroup();
  QWidget* buildSettingsGroup();
  void updateChannel(int k);
  void showJoystickAxes();
  /// A channel newly set to a button starts with no waiting press of it.
  void startButtonFresh(int aux);
  QString iniPath() const;

  PageHost& m_host;
  JoystickInput* m_joystick = nullptr;
};
