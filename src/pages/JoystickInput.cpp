#include "JoystickInput.h"

#include <SDL.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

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
}

void JoystickInput::closeJoystick() {
  if (m_joystick) SDL_JoystickClose(m_joystick);
  m_joystick = nullptr;
  m_axes = {};
  m_padHeld = {};
}

void JoystickInput::refresh() {
  // Presses that a tick has already had the chance to take go once their button is up.
  for (int i = 0; i < kButtons; ++i) {
    if (m_pending[i] && m_seen[i] && !m_padHeld[i] && !m_keyHeld[i]) m_pending[i] = false;
  }
  const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  if (m_sdlReady) {
    SDL_JoystickUpdate();  // also notices joysticks plugged in or pulled out
    if (m_joystick && !SDL_JoystickGetAttached(m_joystick)) closeJoystick();
    if (!m_joystick) openFirstJoystick();
  }
  if (m_joystick && active) {
    const int axes = SDL_JoystickNumAxes(m_joystick);
    for (int a = 0; a < AxisCount; ++a)
      m_axes[a] = a < axes ? orv::scaleJoystickAxis(SDL_JoystickGetAxis(m_joystick, a)) : 0;
    const int buttons = SDL_JoystickNumButtons(m_joystick);
    for (int i = 0; i < kButtons; ++i) {
      const bool held = i < buttons && SDL_JoystickGetButton(m_joystick, i);
      if (held && !m_padHeld[i]) {
        m_pending[i] = true;
        m_seen[i] = false;
      }
      m_padHeld[i] = held;
    }
  }
  for (int i = 0; i < kButtons; ++i) {
    if (m_keyPressed[i]) {
      m_pending[i] = true;
      m_seen[i] = false;
    }
    m_keyPressed[i] = false;
  }
}

bool JoystickInput::takePress(int n) {
  if (n < 1 || n > kButtons) return false;
  m_seen[n - 1] = true;
  if (!m_pending[n - 1]) return false;
  m_pending[n - 1] = false;
  return true;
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

bool JoystickInput::textEntryHasFocus() {
  QWidget* w = QApplication::focusWidget();
  if (!w) return false;
  if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QAbstractSpinBox*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QComboBox*>(w)) return e->isEditable();
  return false;
}

bool JoystickInput::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && watched->isWidgetType()) {
    // Every key event passes the filter once per widget it is delivered to; take it where it
    // starts, at the widget it was sent to (the focus widget or the window).
    auto* key = static_cast<QKeyEvent*>(event);
    const int n = buttonForKey(key->key());
    if (n > 0 && !key->isAutoRepeat()) {
      if (t == QEvent::KeyRelease) {
        m_keyHeld[n - 1] = false;
      } else if (!textEntryHasFocus() &&
                 QGuiApplication::applicationState() == Qt::ApplicationActive &&
                 !m_keyHeld[n - 1]) {
        // Typing into a send slot or an axis box must not step a channel on the aircraft.
        m_keyHeld[n - 1] = true;
        m_keyPressed[n - 1] = true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
