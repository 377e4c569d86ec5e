#pragma once
#include <QObject>
#include <QQueue>

namespace orv::detail {
inline const QObject* asObject(const QObject& o) { return &o; }
template <class P>
auto asObject(const P& p) -> decltype(static_cast<const QObject*>(&*p)) {
  return &*p;  // pointers, smart pointers
}
}  // namespace orv::detail

/// The object of type T named name under root (a widget, a pointer or a smart pointer to
/// one), or null. The shallowest one wins: a page deep in the tabs may use a name the window
/// uses for its own part (the firmware page's "btn_link" and the status bar's).
template <class T, class Root>
T* part(const Root& root, const char* name) {
  const QString wanted = QLatin1String(name);
  QQueue<const QObject*> queue;
  queue.enqueue(orv::detail::asObject(root));
  while (!queue.isEmpty()) {
    for (QObject* child : queue.dequeue()->children()) {
      if (child->objectName() == wanted)
        if (T* found = dynamic_cast<T*>(child)) return found;
      queue.enqueue(child);
    }
  }
  return nullptr;
}
