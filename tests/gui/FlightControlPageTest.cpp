// The flight-control page driven by SDL's virtual joystick and by the bound keys, and its
// settings file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <csignal>
#include <functional>

#include "FakeHost.h"
#include "FlightControlPage.h"
#include "IniFile.h"
#include "JoystickInput.h"
#include "RadioGroup.h"
#include "RcControl.h"

namespace {

enum { THR, YAW, ROL, PIT, AUX1, AUX2, AUX3, AUX4, AUX5, AUX6 };

/// A virtual joystick with six axes (or as many as asked) and twenty buttons, attached for one
/// test.
class VirtualStick {
 public:
  explicit VirtualStick(int axes = 6) {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, 20, 0);
    if (m_index >= 0) m_stick = SDL_JoystickOpen(m_index);
  }
  ~VirtualStick() {
    if (m_stick) SDL_JoystickClose(m_stick);
    if (m_index >= 0) SDL_JoystickDetachVirtual(m_index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  /// The page opens the first joystick: the virtual one must be it.
  bool ok() const { return m_stick && m_index == 0 && SDL_NumJoysticks() == 1; }
  void axis(int a, int16_t v) { SDL_JoystickSetVirtualAxis(m_stick, a, v); }
  void button(int n, bool down) { SDL_JoystickSetVirtualButton(m_stick, n - 1, down ? 1 : 0); }

 private:
  int m_index = -1;
  SDL_Joystick* m_stick = nullptr;
};

/// A page whose ticks the test runs by hand.
class ControlPageTest : public ::testing::Test {
 protected:
  void SetUp() override { page = makePage(); }
  std::unique_ptr<FlightControlPage> makePage() {
    auto p = std::make_unique<FlightControlPage>(host);
    p->tim_updata.stop();
    // Input counts only while the program is the active application.
    p->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(p.get()));
    return p;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) page->tim_updataTimer();
  }
  int value(int k) const { return page->AdvTrackBar[k]->value(); }
  void setButtonMode(int aux, int button) {
    page->rdg_control_type[aux - 1]->setItemIndex(1);
    page->cbb_button[aux - 1]->setCurrentIndex(button - 1);
  }

  FakeHost host;
  std::unique_ptr<FlightControlPage> page;
};

TEST_F(ControlPageTest, TerminationSignalsStayWithTheSystem) {
  // SDL would turn SIGINT and SIGTERM into quit events that nobody reads: with the joystick
  // started, kill, Ctrl+C or a logout would no longer end the program.
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    ASSERT_EQ(0, sigaction(sig, nullptr, &now));
    EXPECT_EQ(SIG_DFL, now.sa_handler) << "signal " << sig;
  }
}

TEST_F(ControlPageTest, WithoutSettingsFileSticksFollowTheirAxesAndAuxChannelsUseButton1) {
  const char* axes[] = {"Y", "X", "Z", "R", "X", "X", "X", "X", "X", "X"};
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(page->cbb_joy[k]->currentText(), axes[k]) << k;
    EXPECT_EQ(page->chk_joy_f[k]->isChecked(), k == THR || k == PIT) << k;
    EXPECT_EQ(page->AdvTrackBar[k]->value(), 1000);
    EXPECT_EQ(page->lbl_val[k]->text(), QStringLiteral("Val： 1000"));
  }
  for (int a = 0; a < 6; ++a) {
    EXPECT_EQ(page->rdg_control_type[a]->itemIndex(), 1) << "file default: button mode";
    EXPECT_EQ(page->cbb_button[a]->currentText(), "Button1");
  }
  // No joystick: the sticks sit in the middle and the page says nothing.
  tick();
  for (int k = THR; k <= PIT; ++k) EXPECT_EQ(value(k), 1500);
  EXPECT_EQ(value(AUX1), 1000);
  EXPECT_EQ(page->lbl_val[THR]->text(), QStringLiteral("Val： 1500"));
}

TEST_F(ControlPageTest, SavedFileHasEveryKeyInOrderAndReadsBack) {
  page->cbb_joy[YAW]->setCurrentIndex(5);
  page->chk_joy_f[AUX2]->setChecked(true);
  page->rdg_control_type[2]->setItemIndex(0);
  page->cbb_button[5]->setCurrentIndex(19);
  page->SaveControlSet();
  QFile f(host.dataDir() + "ControlSet.INI");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(f.readAll()).remove('\r').trimmed() + '\n';
  EXPECT_EQ(text,
            "[CONTROL]\n"
            "THR_JOY=1\nYAW_JOY=5\nROL_JOY=2\nPIT_JOY=3\n"
            "AUX1_JOY=0\nAUX2_JOY=0\nAUX3_JOY=0\nAUX4_JOY=0\nAUX5_JOY=0\nAUX6_JOY=0\n"
            "AUX1_BTN=0\nAUX2_BTN=0\nAUX3_BTN=0\nAUX4_BTN=0\nAUX5_BTN=0\nAUX6_BTN=19\n"
            "THR_F=1\nYAW_F=0\nROL_F=0\nPIT_F=1\n"
            "AUX1_F=0\nAUX2_F=1\nAUX3_F=0\nAUX4_F=0\nAUX5_F=0\nAUX6_F=0\n"
            "AUX1_TYPE=1\nAUX2_TYPE=1\nAUX3_TYPE=0\nAUX4_TYPE=1\nAUX5_TYPE=1\nAUX6_TYPE=1\n");
  auto again = makePage();
  EXPECT_EQ(again->cbb_joy[YAW]->currentText(), "V");
  EXPECT_TRUE(again->chk_joy_f[AUX2]->isChecked());
  EXPECT_EQ(again->rdg_control_type[2]->itemIndex(), 0);
  EXPECT_EQ(again->cbb_button[5]->currentText(), "Button20");
}

TEST_F(ControlPageTest, TypedBoxTextIsSavedAsTheItemItNames) {
  // Typing leaves the box's index where it was; what counts is the text the user sees.
  page->cbb_joy[THR]->setEditText("Z");
  page->cbb_button[0]->setEditText("Button7");
  page->cbb_joy[ROL]->setEditText("x");  // no such item: reads 0 now and after a restart
  page->SaveControlSet();
  orv::IniFile ini((host.dataDir() + "ControlSet.INI").toStdString());
  EXPECT_EQ(ini.readInteger("CONTROL", "THR_JOY", 99), 2);
  EXPECT_EQ(ini.readInteger("CONTROL", "AUX1_BTN", 99), 6);
  EXPECT_EQ(ini.readInteger("CONTROL", "ROL_JOY", 99), -1);
  auto again = makePage();
  EXPECT_EQ(again->cbb_joy[THR]->currentText(), "Z");
  EXPECT_EQ(again->cbb_button[0]->currentText(), "Button7");
  EXPECT_EQ(again->cbb_joy[ROL]->currentText(), "");
}

TEST_F(ControlPageTest, StoredIndexTheBoxLacksLeavesItEmptyAndTheChannelCentred) {
  orv::IniFile ini((host.dataDir() + "ControlSet.INI").toStdString());
  ini.writeInteger("CONTROL", "THR_JOY", 9);
  ini.writeInteger("CONTROL", "AUX1_TYPE", 0);
  ini.writeInteger("CONTROL", "AUX1_JOY", -1);
  ini.writeInteger("CONTROL", "AUX2_TYPE", 7);
  ASSERT_TRUE(ini.save());
  page = makePage();
  EXPECT_EQ(page->cbb_joy[THR]->currentText(), "");
  EXPECT_EQ(page->rdg_control_type[1]->itemIndex(), -1);
  tick();
  EXPECT_EQ(value(THR), 1500);
  EXPECT_EQ(value(AUX1), 1500);
  EXPECT_EQ(value(AUX2), 1000) << "a channel in neither mode keeps its place";
}

TEST_F(ControlPageTest, VirtualJoystickAxesDriveTheSticksScaledAndReversed) {
  VirtualStick stick;  // plugged in after the page started: picked up on the next tick
  if (!stick.ok()) GTEST_SKIP() << "another joystick is attached";
  page->rdg_control_type[0]->setItemIndex(0);  // AUX1 follows X too
  page->chk_joy_f[AUX1]->setChecked(true);
  struct Case {
    int16_t x, y;
    int thr, yaw, aux1;
  } cases[] = {
      {32767, 32767, 1000, 2000, 1000},  {-32768, -32768, 2000, 1000, 2000},
      {0, 0, 1500, 1500, 1500},          {65, -65, 1500, 1500, 1500},  // ±1: dead zone
      {16384, -16384, 1750, 1750, 1250},
  };
  for (const Case& c : cases) {
    stick.axis(0, c.x);
    stick.axis(1, c.y);
    tick();
    EXPECT_EQ(value(THR), c.thr) << c.y;
    EXPECT_EQ(value(YAW), c.yaw) << c.x;
    EXPECT_EQ(value(AUX1), c.aux1) << c.x;
  }
  EXPECT_TRUE(page->joystick().joystickAttached());
  // The rotation axes behind R, U, V.
  page->cbb_joy[ROL]->setCurrentIndex(4);  // U
  stick.axis(4, -32768);
  stick.axis(3, 32767);  // R, PIT reversed
  tick();
  EXPECT_EQ(value(ROL), 1000);
  EXPECT_EQ(value(PIT), 1000);
  // Lower-case letters name no axis.
  page->cbb_joy[PIT]->setEditText("r");
  tick();
  EXPECT_EQ(value(PIT), 1500);
}

TEST_F(ControlPageTest, PageShowsWhichAxesTheJoystickHasAndLettersBeyondThemReadNothing) {
  EXPECT_EQ(page->lbl_joy_axes->text(), QStringLiteral("摇杆：未检测到摇杆"));
  {
    // SDL's virtual joystick names no axis kinds: the letters take the axes in order.
    VirtualStick stick(4);
    if (!stick.ok()) GTEST_SKIP() << "another joystick is attached";
    tick();
    const QString text = page->lbl_joy_axes->text();
    EXPECT_TRUE(text.contains(QStringLiteral("4个轴，系统未给出轴的种类，按顺序对应")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("X＝第1轴　Y＝第2轴　Z＝第3轴　R＝第4轴　U＝无　V＝无")))
        << text.toStdString();
    page->cbb_joy[ROL]->setCurrentIndex(4);  // U
    page->cbb_joy[PIT]->setCurrentIndex(3);  // R, reversed
    stick.axis(3, 32767);
    tick();
    EXPECT_EQ(value(PIT), 1000);
    EXPECT_EQ(value(ROL), 1500) << "a four-axis joystick has no fifth axis for U";
  }
  tick();
  EXPECT_EQ(page->lbl_joy_axes->text(), QStringLiteral("摇杆：未检测到摇杆"));
}

TEST_F(ControlPageTest, UnpluggedJoystickLeavesTheSticksCentred) {
  {
    VirtualStick stick;
    if (!stick.ok()) GTEST_SKIP() << "another joystick is attached";
    stick.axis(1, 32767);
    tick();
    EXPECT_EQ(value(THR), 1000);
  }
  tick();
  EXPECT_FALSE(page->joystick().joystickAttached());
  EXPECT_EQ(value(THR), 1500);
}

TEST_F(ControlPageTest, ButtonPressStepsOnceWhileHeldAndCyclesThreePositions) {
  VirtualStick stick;
  if (!stick.ok()) GTEST_SKIP() << "another joystick is attached";
  setButtonMode(1, 3);
  const int expected[] = {1500, 2000, 1000, 1500};
  for (int e : expected) {
    stick.button(3, true);
    tick(10);  // held for 200 ms: one step
    EXPECT_EQ(value(AUX1), e);
    stick.button(3, false);
    tick();
  }
  // A hand-placed slider steps from its band.
  page->AdvTrackBar[AUX1]->setValue(1300);
  stick.button(3, true);
  tick();
  EXPECT_EQ(value(AUX1), 2000);
  stick.button(3, false);
  tick();
  // Button 4 is not the one chosen.
  stick.button(4, true);
  tick();
  EXPECT_EQ(value(AUX1), 2000);
}

TEST_F(ControlPageTest, OnePressIsTakenByTheFirstChannelOnThatButton) {
  VirtualStick stick;
  if (!stick.ok()) GTEST_SKIP() << "another joystick is attached";
  setButtonMode(1, 1);
  setButtonMode(2, 1);
  stick.button(1, true);
  tick(3);
  EXPECT_EQ(value(AUX1), 1500);
  EXPECT_EQ(value(AUX2), 1000);
}

TEST_F(ControlPageTest, BoundKeysPressButtonsOnceButNotWhileTyping) {
  ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
  setButtonMode(1, 1);
  setButtonMode(2, 2);
  setButtonMode(3, 9);
  page->setFocus();
  struct Case {
    Qt::Key key;
    int aux;
  } cases[] = {{Qt::Key_Space, 1},  {Qt::Key_Z, 1},     {Qt::Key_X, 2},
               {Qt::Key_Return, 2}, {Qt::Key_Enter, 2}, {Qt::Key_F2, 3}};
  for (const Case& c : cases) {
    const int before = value(AUX1 + c.aux - 1);
    QTest::keyPress(page.get(), c.key);
    tick();
    // Auto-repeat while the key is held is no new press.
    for (int i = 0; i < 3; ++i) {
      QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
      QCoreApplication::sendEvent(page.get(), &repeat);
      tick();
    }
    QTest::keyRelease(page.get(), c.key);
    tick();
    EXPECT_EQ(value(AUX1 + c.aux - 1), orv::buttonStep(before)) << c.key;
  }
  // Typing into an editable box (a send slot, an axis box) presses nothing.
  QLineEdit* edit = page->cbb_joy[AUX6]->lineEdit();
  edit->setFocus();
  edit->selectAll();
  const int aux1 = value(AUX1), aux2 = value(AUX2);
  QTest::keyClicks(edit, "z x ");
  QTest::keyClick(edit, Qt::Key_Return);
  tick(2);
  EXPECT_EQ(page->cbb_joy[AUX6]->currentText(), "z x ");
  EXPECT_EQ(value(AUX1), aux1);
  EXPECT_EQ(value(AUX2), aux2);
}

TEST_F(ControlPageTest, PressNoChannelTookEndsWithItsRelease) {
  // AUX3 steps on Button1; button 9 (F2 or the joystick's ninth) is pressed and released while
  // no channel reads it, then chosen for AUX3: AUX3 must not step for that old press.
  VirtualStick stick;
  const bool pad = stick.ok();
  struct Case {
    const char* name;
    std::function<void(bool down)> press;
  };
  std::vector<Case> cases = {
      {"F2 key",
       [this](bool down) {
         down ? QTest::keyPress(page.get(), Qt::Key_F2) : QTest::keyRelease(page.get(), Qt::Key_F2);
       }},
  };
  if (pad) cases.push_back({"joystick button 9", [&stick](bool down) { stick.button(9, down); }});
  page->setFocus();
  for (const Case& c : cases) {
    setButtonMode(3, 1);
    page->AdvTrackBar[AUX3]->setValue(1000);
    c.press(true);
    tick(3);
    c.press(false);
    tick(2);
    page->cbb_button[2]->setCurrentIndex(8);  // Button9
    tick(3);
    EXPECT_EQ(value(AUX3), 1000) << c.name << ": a press from before the choice";
    // Held while chosen: the channel starts with no waiting press; the next press steps it.
    page->cbb_button[2]->setCurrentIndex(0);
    c.press(true);
    tick();
    page->cbb_button[2]->setCurrentIndex(8);
    tick(3);
    EXPECT_EQ(value(AUX3), 1000) << c.name << ": held while chosen";
    c.press(false);
    tick();
    c.press(true);
    tick();
    c.press(false);
    tick();
    EXPECT_EQ(value(AUX3), 1500) << c.name << ": a new press";
  }
  // A tap between two ticks still counts once.
  setButtonMode(1, 1);
  const int before = value(AUX1);
  QTest::keyClick(page.get(), Qt::Key_Space);
  tick(3);
  EXPECT_EQ(value(AUX1), orv::buttonStep(before));
}

TEST_F(ControlPageTest, BoundKeysWorkAfterAChoiceFromAListButNotWhileTyping) {
  setButtonMode(1, 1);
  setButtonMode(3, 2);
  QComboBox* box = page->cbb_button[2];
  // Choose "Button9" for AUX3 from the box's list with the mouse.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
  if (!box->view()->isVisible()) box->showPopup();
  QAbstractItemView* view = box->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  // The list takes no release within a double-click time of opening (that is the opening click).
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  const QPoint item = view->visualRect(view->model()->index(8, 0)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 2000));
  ASSERT_EQ(box->currentText(), "Button9");
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  ASSERT_EQ(QApplication::focusWidget(), box);

  struct Case {
    Qt::Key key;
    int aux;
  } keys[] = {{Qt::Key_F2, AUX3}, {Qt::Key_Space, AUX1}, {Qt::Key_Z, AUX1}};
  for (const Case& c : keys) {
    const int before = value(c.aux);
    QTest::keyClick(QApplication::focusWidget(), c.key);
    tick();
    EXPECT_EQ(value(c.aux), orv::buttonStep(before)) << c.key;
    EXPECT_EQ(box->currentText(), "Button9") << "a bound key is no text for the box";
  }

  // Really typing: into the box's text, into a spin box, into a box reached by Tab.
  QSpinBox spin(page.get());
  spin.show();
  struct Typing {
    const char* name;
    std::function<void()> focus;
  } typing[] = {
      {"click into the text", [&] { QTest::mouseClick(box->lineEdit(), Qt::LeftButton); }},
      {"spin box", [&] { spin.setFocus(Qt::MouseFocusReason); }},
      {"box reached by Tab", [&] { page->cbb_joy[THR]->setFocus(Qt::TabFocusReason); }},
  };
  for (const Typing& t : typing) {
    t.focus();
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << t.name;
    const int aux1 = value(AUX1), aux3 = value(AUX3);
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Z, Qt::Key_F2}) {
      QTest::keyClick(w, k);
      tick();
    }
    EXPECT_EQ(value(AUX1), aux1) << t.name;
    EXPECT_EQ(value(AUX3), aux3) << t.name;
  }
  EXPECT_TRUE(box->currentText().contains('z')) << box->currentText().toStdString();
  // A choice after typing brings the keys back.
  box->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(box, Qt::Key_Down);  // the next item from the list
  EXPECT_TRUE(box->currentText().startsWith("Button"));
  const int aux1 = value(AUX1);
  QTest::keyClick(box, Qt::Key_Space);
  tick();
  EXPECT_EQ(value(AUX1), orv::buttonStep(aux1));
}

}  // namespace
