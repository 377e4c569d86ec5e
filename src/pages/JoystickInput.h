#pragma once
#include <QObject>
#include <QPointer>
#include <array>
#include <vector>

struct _SDL_Joystick;
class QComboBox;

/// The first joystick (through SDL) and the keyboard keys bound to its buttons, as the
/// flight-control page reads them once per tick: six axes scaled to ±500 and a set of button
/// presses. A press enters the set when its button goes from released to pressed (auto-repeat
/// is no new press) and leaves it when taken, or when its button is up and a tick has had the
/// chance to take it. The letters X … V read the axes of those kinds where the system names
/// the joystick's axes (Linux event devices), else the axes in SDL's order. Nothing is read
/// while another application is active; a joystick plugged in later is picked up by the next
/// refresh; without one the axes read 0.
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
  /// Forgets a waiting press of button n: a channel newly set to it starts from now.
  void dropPress(int n);
  bool joystickAttached() const { return m_joystick != nullptr; }
  /// Name of the open joystick, empty without one.
  QString joystickName() const;

  /// How the six letters reach the open joystick's axes.
  struct AxisLayout {
    int count = 0;            // axes the joystick has (SDL's numbers 0 … count − 1)
    bool byIdentity = false;  // the system named them: `codes` holds their kinds
    std::vector<int> codes;   // Linux axis code of each SDL axis number (byIdentity only)
    std::array<int, AxisCount> letters{{-1, -1, -1, -1, -1, -1}};  // SDL axis read, or −1
  };
  const AxisLayout& axisLayout() const { return m_layout; }

 signals:
  /// A joystick was opened or went away (the axis layout changed with it).
  void joystickChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openFirstJoystick();
  void closeJoystick();
  /// Button 1 … 20 that a key sets, or 0.
  static int buttonForKey(int key);
  /// True while the user is typing: a text box or spin box has focus, or an editable drop-down
  /// list whose text is being edited (not one whose value was just chosen from its list).
  bool textEntryHasFocus() const;
  /// The editable drop-down list that w belongs to (itself or its line edit), or null.
  static QComboBox* editableComboOf(QObject* w);
  void watchComboChoices(QComboBox* box);
  void layoutAxes();

  bool m_sdlReady = false;
  _SDL_Joystick* m_joystick = nullptr;
  std::array<int, AxisCount> m_axes{};
  std::array<bool, kButtons> m_padHeld{};
  std::array<bool, kButtons> m_padWasHeld{};  // as of the refresh before
  std::array<bool, kButtons> m_keyHeld{};
  std::array<bool, kButtons> m_keyPressed{};  // key went down since the last refresh
  std::array<bool, kButtons> m_pending{};     // press in the set, not yet taken
  std::array<bool, kButtons> m_offered{};     // a tick has had the chance to take it
  AxisLayout m_layout;
  // The focused drop-down list's value was chosen from its list and not typed since.
  QPointer<QComboBox> m_chosenBox;
};
