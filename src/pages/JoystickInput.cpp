#include "JoystickInput.h"

#include <SDL.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

#include "EventDeviceAxes.h"
#include "JoystickAxes.h"
#include "RcControl.h"

JoystickInput::JoystickInput(QObject* parent) : QObject(parent) {
  // The program decides itself when input counts (only while it is the active application);
  // SDL must not stop reading when it thinks the program is in the background.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL would catch SIGINT and SIGTERM and turn them into quit events that nobody here reads:
  // the program could then no longer be ended by kill, Ctrl+C or a logout.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  m_sdlReady = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  // Nobody drains SDL's event queue: the joystick state is polled.
  if (m_sdlReady) SDL_JoystickEventState(SDL_IGNORE);
  if (qApp) qApp->installEventFilter(this);
}

JoystickInput::~JoystickInput() {
  if (qApp) qApp->removeEventFilter(this);
  closeJoystick();
  if (m_sdlReady) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

QString JoystickInput::joystickName() const {
  const char* name = m_joystick ? SDL_JoystickName(m_joystick) : nullptr;
  return name ? QString::fromUtf8(name) : QString();
}

void JoystickInput::openFirstJoystick() {
  if (!m_sdlReady || m_joystick || SDL_NumJoysticks() < 1) return;
  m_joystick = SDL_JoystickOpen(0);
  m_padHeld = {};
  layoutAxes();
  if (m_joystick) emit joystickChanged();
}

void JoystickInput::closeJoystick() {
  const bool had = m_joystick != nullptr;
  if (m_joystick) SDL_JoystickClose(m_joystick);
  m_joystick = nullptr;
  m_axes = {};
  m_padHeld = {};
  m_layout = AxisLayout();
  if (had) emit joystickChanged();
}

void JoystickInput::layoutAxes() {
  m_layout = AxisLayout();
  if (!m_joystick) return;
  m_layout.count = std::max(0, SDL_JoystickNumAxes(m_joystick));
  // SDL numbers only the axes a device has, in order: "Z" would read whatever comes third.
  // Where the device node tells the kinds of its axes, each letter reads its own kind.
#if SDL_VERSION_ATLEAST(2, 24, 0)
  const char* path = SDL_JoystickPath(m_joystick);
  if (const auto axes = readEventDeviceAxes(path ? path : "")) {
    std::vector<int> order = orv::joystickAxisOrder(*axes);
    // Only when SDL counts the same axes: otherwise its numbering is not the one assumed.
    if (int(order.size()) == m_layout.count) {
      m_layout.byIdentity = true;
      m_layout.codes = std::move(order);
      const auto letters = orv::lettersByIdentity(m_layout.codes);
      std::copy(letters.begin(), letters.end(), m_layout.letters.begin());
      return;
    }
  }
#endif
  const auto letters = orv::lettersByPosition(m_layout.count);
  std::copy(letters.begin(), letters.end(), m_layout.letters.begin());
}

void JoystickInput::refresh() {
  const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  if (m_sdlReady) {
    SDL_JoystickUpdate();  // also notices joysticks plugged in or pulled out
    if (m_joystick && !SDL_JoystickGetAttached(m_joystick)) closeJoystick();
    if (!m_joystick) openFirstJoystick();
  }
  if (m_joystick && active) {
    for (int a = 0; a < AxisCount; ++a) {
      const int n = m_layout.letters[a];
      m_axes[a] = n >= 0 ? orv::scaleJoystickAxis(SDL_JoystickGetAxis(m_joystick, n)) : 0;
    }
    const int buttons = SDL_JoystickNumButtons(m_joystick);
    for (int i = 0; i < kButtons; ++i)
      m_padHeld[i] = i < buttons && SDL_JoystickGetButton(m_joystick, i);
  }
  // A press is a button held down: once a tick has had the chance to take it and the button
  // is up, the press is over, whether a channel reads that button or not. Otherwise a press
  // of a button nobody reads would wait to step whichever channel is set to it later.
  for (int i = 0; i < kButtons; ++i) {
    if (m_pending[i] && m_offered[i] && !m_padHeld[i] && !m_keyHeld[i]) m_pending[i] = false;
  }
  for (int i = 0; i < kButtons; ++i) {
    const bool padDown = m_padHeld[i] && !m_padWasHeld[i];
    if (padDown || m_keyPressed[i]) {
      m_pending[i] = true;
      m_offered[i] = false;
    }
    m_keyPressed[i] = false;
    m_padWasHeld[i] = m_padHeld[i];
  }
  // The tick that follows this refresh sees every press now in the set.
  for (int i = 0; i < kButtons; ++i) m_offered[i] = m_offered[i] || m_pending[i];
}

bool JoystickInput::takePress(int n) {
  if (n < 1 || n > kButtons || !m_pending[n - 1]) return false;
  m_pending[n - 1] = false;
  return true;
}

void JoystickInput::dropPress(int n) {
  if (n >= 1 && n <= kButtons) m_pending[n - 1] = false;
}

int JoystickInput::buttonForKey(int key) {
  switch (key) {
    case Qt::Key_Z:
    case Qt::Key_Space:
      return 1;
    case Qt::Key_X:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 2;
    case Qt::Key_F2:
      return 9;
    default:
      return 0;
  }
}

QComboBox* JoystickInput::editableComboOf(QObject* w) {
  auto* box = qobject_cast<QComboBox*>(w);
  if (!box && qobject_cast<QLineEdit*>(w)) box = qobject_cast<QComboBox*>(w->parent());
  return box && box->isEditable() ? box : nullptr;
}

void JoystickInput::watchComboChoices(QComboBox* box) {
  if (box->property("orvChoiceWatched").toBool()) return;
  box->setProperty("orvChoiceWatched", true);
  // A value chosen from the list (mouse, arrow keys, wheel) is no typing; typing is.
  connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box] { m_chosenBox = box; });
  if (QLineEdit* edit = box->lineEdit()) {
    connect(edit, &QLineEdit::textEdited, this, [this, box] {
      if (m_chosenBox == box) m_chosenBox = nullptr;
    });
  }
}

bool JoystickInput::textEntryHasFocus() const {
  QWidget* w = QApplication::focusWidget();
  if (!w) return false;
  if (QComboBox* box = editableComboOf(w)) return box != m_chosenBox;
  if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QAbstractSpinBox*>(w)) return !e->isReadOnly();
  return false;
}

bool JoystickInput::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t == QEvent::FocusIn && watched->isWidgetType()) {
    QComboBox* box = editableComboOf(watched);
    if (box) watchComboChoices(box);
    // Coming back from the box's own list, or with its window, keeps the choice; any other
    // way in starts afresh.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool back = reason == Qt::PopupFocusReason ||
                      (reason == Qt::ActiveWindowFocusReason && box && box == m_chosenBox);
    if (!back) m_chosenBox = nullptr;
  } else if (t == QEvent::MouseButtonPress && m_chosenBox && watched == m_chosenBox->lineEdit()) {
    m_chosenBox = nullptr;  // a click into the text: the user is about to type
  }
  if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && watched->isWidgetType()) {
    // Every key event passes the filter once per widget it is delivered to; take it where it
    // starts, at the widget it was sent to (the focus widget or the window).
    auto* key = static_cast<QKeyEvent*>(event);
    const int n = buttonForKey(key->key());
    if (n > 0) {
      const bool typing = textEntryHasFocus();
      if (!key->isAutoRepeat()) {
        if (t == QEvent::KeyRelease) {
          m_keyHeld[n - 1] = false;
        } else if (!typing && QGuiApplication::applicationState() == Qt::ApplicationActive &&
                   !m_keyHeld[n - 1]) {
          // Typing into a send slot or an axis box must not step a channel on the aircraft.
          m_keyHeld[n - 1] = true;
          m_keyPressed[n - 1] = true;
        }
      }
      // A bound key after a choice from the list is a button, not text for the box: a space
      // or a letter there would change the value just chosen.
      if (!typing && m_chosenBox && editableComboOf(watched) == m_chosenBox) return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
