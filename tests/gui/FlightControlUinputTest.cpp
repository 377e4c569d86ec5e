// The flight-control page with a joystick the kernel makes (uinput): the letters read the axes
// of their kind, whatever numbers SDL gives them.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <cstring>

#include "FakeHost.h"
#include "FlightControlPage.h"
#include "JoystickInput.h"

namespace {

constexpr const char* kName = "ORVGS test stick";

/// A stick with X, Y, a twist (RZ) and a throttle lever, and a trigger and a thumb button.
class UinputStick {
 public:
  // The constructor opens /dev/uinput; if that fails, m_fd stays below 0 and m_created stays
  // false, so the destructor does nothing. The ioctls are chained with &&, so the first failing
  // call skips the rest and its errno is the one reported.
  explicit UinputStick(const std::vector<int>& axes) {
    m_fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
      m_error = std::string("/dev/uinput: ") + std::strerror(errno);
      return;
    }
    bool ok = ::ioctl(m_fd, UI_SET_EVBIT, EV_KEY) == 0 && ::ioctl(m_fd, UI_SET_EVBIT, EV_ABS) == 0;
    for (int b : {BTN_TRIGGER, BTN_THUMB}) ok = ok && ::ioctl(m_fd, UI_SET_KEYBIT, b) == 0;
    // Each axis gets the range 0..1023, with fuzz 3 and flat 15. The test writes 0, 512 and 1023,
    // the two ends and the middle.
    for (int code : axes) {
      uinput_abs_setup abs{};
      abs.code = uint16_t(code);
      abs.absinfo.minimum = 0;
      abs.absinfo.maximum = 1023;
      abs.absinfo.fuzz = 3;
      abs.absinfo.flat = 15;
      ok = ok && ::ioctl(m_fd, UI_SET_ABSBIT, code) == 0 && ::ioctl(m_fd, UI_ABS_SETUP, &abs) == 0;
    }
    uinput_setup setup{};
    setup.id.bustype = BUS_USB;
    setup.id.vendor = 0x1209;
    setup.id.product = 0x0001;
    // setup was zero-initialised and the copy stops one byte short, so the name stays terminated.
    std::strncpy(setup.name, kName, UINPUT_MAX_NAME_SIZE - 1);
    // The device exists only after UI_DEV_CREATE, and m_created decides whether the destructor
    // destroys it before closing the descriptor.
    ok = ok && ::ioctl(m_fd, UI_DEV_SETUP, &setup) == 0 && ::ioctl(m_fd, UI_DEV_CREATE) == 0;
    if (!ok) m_error = std::string("uinput set-up: ") + std::strerror(errno);
    m_created = ok;
  }
  ~UinputStick() {
    if (m_created) ::ioctl(m_fd, UI_DEV_DESTROY);
    if (m_fd >= 0) ::close(m_fd);
  }
  bool ok() const { return m_created; }
  std::string error() const { return m_error; }
  // A SYN_REPORT follows each value, so readers receive it as one complete report.
  void axis(int code, int value) {
    emitEvent(EV_ABS, code, value);
    emitEvent(EV_SYN, SYN_REPORT, 0);
  }

 private:
  void emitEvent(int type, int code, int value) {
    input_event e{};
    e.type = uint16_t(type);
    e.code = uint16_t(code);
    e.value = value;
    // A short write adds a failure but lets the test go on.
    if (::write(m_fd, &e, sizeof e) != ssize_t(sizeof e)) ADD_FAILURE() << "uinput write";
  }
  int m_fd = -1;
  bool m_created = false;
  std::string m_error;
};

// These are indexes into page.cbb_joy and page.AdvTrackBar, so ROL is 2 and PIT is 3.
enum { THR, YAW, ROL, PIT, AUX1 };

TEST(FlightControlUinput, LettersReadTheAxesOfTheirKind) {
  if (::access("/dev/uinput", W_OK) != 0)
    GTEST_SKIP() << "no writable /dev/uinput on this machine: no kernel-made joystick to test with";
  UinputStick stick({ABS_X, ABS_Y, ABS_RZ, ABS_THROTTLE});
  if (!stick.ok()) GTEST_SKIP() << "uinput refused the device: " << stick.error();
  FakeHost host;
  FlightControlPage page(host);
  // With the page's own timer stopped, the joystick is polled only by the explicit tim_updataTimer
  // calls below.
  page.tim_updata.stop();
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  QElapsedTimer t;
  t.start();
  // SDL may list the new device only some time after it is created, so the handler is polled every
  // 50 ms for up to 5 s.
  while (!page.joystick().joystickAttached() && t.elapsed() < 5000) {
    page.tim_updataTimer();
    QTest::qWait(50);
  }
  if (!page.joystick().joystickAttached())
    GTEST_SKIP() << "SDL did not report the uinput device (no device node or udev here)";
  if (page.joystick().joystickName() != kName) GTEST_SKIP() << "another joystick is attached";
  const JoystickInput::AxisLayout& layout = page.joystick().axisLayout();
  ASSERT_TRUE(layout.byIdentity) << "SDL_JoystickPath gave no event device";
  EXPECT_EQ(layout.count, 4);
  const QString text = page.lbl_joy_axes->text();
  // The axis label must map the letter Z to the throttle, V to the twist and R to nothing,
  // although SDL numbers the twist third.
  EXPECT_TRUE(text.contains(QStringLiteral("Z＝油门"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("V＝Z旋转"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("R＝无"))) << text.toStdString();

  // ROL follows "Z": the throttle, not the twist that SDL numbers third.
  page.cbb_joy[PIT]->setCurrentIndex(5);  // V: the twist, reversed
  // Each case gives raw throttle and twist values and the slider values they must produce. The
  // throttle maps 0..1023 onto ROL 1000..2000, and the reversed twist maps it onto PIT 2000..1000,
  // so 1023 gives 2000 and 1000 respectively.
  struct Case {
    int throttle, twist, rol, pit;
  } cases[] = {{1023, 512, 2000, 1500}, {0, 1023, 1000, 1000}, {512, 0, 1500, 2000}};
  for (const Case& c : cases) {
    stick.axis(ABS_THROTTLE, c.throttle);
    stick.axis(ABS_RZ, c.twist);
    // The events pass through the kernel and SDL asynchronously, so the check runs the update
    // handler on each try for up to 2 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          page.tim_updataTimer();
          return page.AdvTrackBar[ROL]->value() == c.rol && page.AdvTrackBar[PIT]->value() == c.pit;
        },
        2000))
        << "throttle " << c.throttle << " twist " << c.twist << ": ROL "
        << page.AdvTrackBar[ROL]->value() << " PIT " << page.AdvTrackBar[PIT]->value();
  }
}

}  // namespace
#endif
