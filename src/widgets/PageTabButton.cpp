/*
 * Makes each tab button checkable and auto-exclusive, with every check ending in activated(). It
 * maps Enter and Space to activation and arrow keys to focus-move requests. It also registers an
 * accessibility factory that presents PageTabButton as a selectable page tab and PageTabStrip as a
 * page tab list. Whichever of the two classes is constructed first installs the factory, and only
 * once per process.
 */
#include "PageTabButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

namespace {

class PageTabAccessible : public QAccessibleWidget {
 public:
  explicit PageTabAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::PageTab) {}
  QString text(QAccessible::Text t) const override {
    // The accessible name follows the button's current caption.
    if (t == QAccessible::Name) return tab()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.checkable = true;
    // Selected and checked both mirror the button's checked state.
    s.selected = s.checked = tab()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    return {pressAction(), toggleAction(), setFocusAction()};
  }
  void doAction(const QString& name) override {
    // Press and toggle both activate, so assistive technology can never uncheck a tab.
    if (name == pressAction() || name == toggleAction())
      tab()->activate();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  PageTabButton* tab() const { return static_cast<PageTabButton*>(widget()); }
};

QAccessibleInterface* pageTabFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* w = static_cast<QWidget*>(object);
  // Any other class name returns nullptr, leaving that object to other factories.
  if (className == QLatin1String("PageTabButton")) return new PageTabAccessible(w);
  if (className == QLatin1String("PageTabStrip"))
    return new QAccessibleWidget(w, QAccessible::PageTabList);
  return nullptr;
}

void installFactoryOnce() {
  // A function-local static is initialised once, so later constructions skip the registration.
  static const bool installed = [] {
    QAccessible::installFactory(pageTabFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace

PageTabButton::PageTabButton(QWidget* parent) : QToolButton(parent) {
  installFactoryOnce();
  setCheckable(true);
  setAutoExclusive(true);
  setFocusPolicy(Qt::StrongFocus);
  // Every way of checking the button (click, Space, a toggle from assistive technology) shows
  // its page.
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    if (on) emit activated();
  });
}

void PageTabButton::activate() {
  if (!isChecked())
    setChecked(true);  // emits activated through toggled
  else
    emit activated();
}

void PageTabButton::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // A held key activates once; repeats are still accepted, so they do not reach the base
      // class.
      if (!e->isAutoRepeat()) activate();
      e->accept();
      return;
    case Qt::Key_Up:
    case Qt::Key_Left:
      emit moveFocusRequested(-1);
      e->accept();
      return;
    case Qt::Key_Down:
    case Qt::Key_Right:
      emit moveFocusRequested(+1);
      e->accept();
      return;
    default:
      QToolButton::keyPressEvent(e);
  }
}

PageTabStrip::PageTabStrip(QWidget* parent) : QWidget(parent) {
  installFactoryOnce();
  setAccessibleName(QStringLiteral("tabs"));
}
