#pragma once
#include <QObject>
#include <array>

struct _SDL_Joystick;

/// The first joystick (through SDL) and the keyboard keys bound to its buttons, as the
/// flight-control page reads them once per tick: six axes scaled to ±500 and a set of button
/// presses. A press enters the set when its button goes from released to pressed (auto-repeat
/// is no new press) and leaves it when taken, or when the button is up again after a tick had
/// the chance to see it. Nothing is read while another application is active; a joystick
/// plugged in later is picked up by the next refresh; without one the axes read 0.
class JoystickInput : public QObject {
  Q_OBJECT
 public:
  enum Axis { AxisX, AxisY, AxisZ, AxisRx, AxisRy, AxisRz, AxisCount };
  static constexpr int kButtons = 20;

  explicit JoystickInput(QObject* parent = nullptr);
  ~JoystickInput() override;

  /// Reads the joystick and takes in the key presses since the last refresh.
  void refresh();
  /// The axis as last read, −500 … +500 (0 without a joystick).
  int axis(Axis a) const { return m_axes[a]; }
  /// True when button n (1 … 20) has a press waiting; the press is consumed.
  bool takePress(int n);
  bool joystickAttached() const { return m_joystick != nullptr; }
  /// Name of the open joystick, empty without one.
  QString joystickName() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openFirstJoystick();
  void closeJoystick();
  /// Button 1 … 20 that a key sets, or 0.
  static int buttonForKey(int key);
  static bool textEntryHasFocus();

  bool m_sdlReady = false;
  _SDL_Joystick* m_joystick = nullptr;
  std::array<int, AxisCount> m_axes{};
  std::array<bool, kButtons> m_padHeld{};
  std::array<bool, kButtons> m_keyHeld{};
  std::array<bool, kButtons> m_keyPressed{};  // key went down since the last refresh
  std::array<bool, kButtons> m_pending{};     // press in the set, not yet taken
  std::array<bool, kButtons> m_seen{};        // a tick has had the chance to take it
};
