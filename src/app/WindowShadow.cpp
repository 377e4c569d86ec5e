/*
 * Draws a blurred shadow as a separate translucent top-level window behind another window, the
 * form. setParentForm hooks an event filter onto the form, and the form's hide, state, move,
 * resize, show and activation events drive place, hide or raise. place rebuilds the picture when
 * needed and positions it at the form's frame, shifted by m_offset and widened by kMargin on each
 * side. The picture is made in two stages. rebuildIfNeeded blurs a mask of the form's shape into
 * m_mask, and AdjustBlendMasks recolours that mask into m_image, which paintEvent draws at the
 * form's opacity.
 */
#include "WindowShadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <cstdlib>
#include <cstring>

#include "ShadowImage.h"

#if defined(ORV_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

#if defined(ORV_HAVE_XCB) && QT_CONFIG(xcb)
// A compositing manager owns the selection _NET_WM_CM_Sn of the screen it composes.
bool x11CompositorRunning() {
  // A null interface or connection means the program is not on X11, so no compositor is reported.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* c = x11->connection();
  // There is one selection per screen; the loop checks every screen and stops at the first owned
  // one.
  const int screens = xcb_setup_roots_length(xcb_get_setup(c));
  for (int n = 0; n < screens; ++n) {
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(n);
    // With only_if_exists set, XCB_ATOM_NONE comes back when nobody ever interned the name, so no
    // owner can exist.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) continue;
    const xcb_atom_t a = atom->atom;
    // xcb replies are malloc'd and must be released with free.
    std::free(atom);
    if (a == XCB_ATOM_NONE) continue;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (owned) return true;
  }
  return false;
}
#else
// Without XCB support, an xcb platform is always reported as having no compositor.
bool x11CompositorRunning() { return false; }
#endif

}  // namespace

bool WindowShadow::supported() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("windows") || platform == QLatin1String("cocoa")) return true;
  if (platform == QLatin1String("xcb")) return x11CompositorRunning();
  return false;
}

// No parent widget: the shadow is its own window. NoDropShadowWindowHint keeps the system from
// adding a shadow to it.
WindowShadow::WindowShadow(QWidget* parentForm)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
  setObjectName("shadow");
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  if (parentForm) setParentForm(parentForm);
}

WindowShadow::~WindowShadow() { setParentForm(nullptr); }

void WindowShadow::setParentForm(QWidget* form) {
  // Reassigning the same form returns early, so the filter is never installed twice.
  if (form == m_form) return;
  if (m_form) m_form->removeEventFilter(this);
  m_form = form;
  if (!m_form) {
    hide();
    return;
  }
  m_form->installEventFilter(this);
  // A new form forces a rebuild even when its size matches the old picture.
  m_needRebuild = true;
  refresh();
}

void WindowShadow::setActive(bool on) {
  if (on == m_active) return;
  m_active = on;
  refresh();
}

void WindowShadow::setShadowOffset(int offset) {
  if (offset == m_offset) return;
  m_offset = offset;
  refresh();
}

void WindowShadow::setShadowColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  // A colour change only recolours the kept mask; it neither reblurs nor moves the window.
  AdjustBlendMasks(false);
}

void WindowShadow::ResetShadow() {
  m_needRebuild = true;
  refresh();
}

bool WindowShadow::formInNormalState() const {
  return m_form && m_form->isVisible() &&
         !(m_form->windowState() &
           (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// While the form is hidden nothing happens; its Show event places the shadow later.
void WindowShadow::refresh() {
  // The form tells its own moves through the filter; here the shadow follows at once.
  if (m_form && m_form->isVisible()) place();
}

bool WindowShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_form) {
    switch (event->type()) {
      case QEvent::Hide:
        hide();
        break;
      case QEvent::WindowStateChange:
        // Maximised or minimised: away before the form changes; back when it is normal.
        if (!formInNormalState())
          hide();
        else
          place();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
        place();
        break;
      case QEvent::ActivationChange:
        // The window system raised the form: keep the shadow right behind it.
        if (isVisible() && m_form->isActiveWindow()) {
          raise();
          m_form->raise();
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WindowShadow::place() {
  if (!m_form) return;
  // Maximised forms skip the rebuild; formInNormalState hides the shadow anyway.
  if (!(m_form->windowState() & Qt::WindowMaximized)) rebuildIfNeeded();
  const QRect frame = m_form->frameGeometry();
  // Example: frame at (100,100), offset 0 and margin K give left = 100 − K. The picture is frame
  // width + 2K wide, so the form sits centred; with offset 4 it shifts 4 px right and down.
  const int left = frame.left() + m_offset - orv::shadow::kMargin;
  const int top = frame.top() + m_offset - orv::shadow::kMargin;
  setGeometry(left, top, m_image.width(), m_image.height());
  if (m_active && formInNormalState() && !m_image.isNull()) {
    // Show and raise happen only on the hidden-to-visible transition, so repeated moves do not
    // restack windows.
    if (!isVisible()) {
      show();
      // Behind the form: the form goes back on top without being activated.
      m_form->raise();
    }
  } else {
    hide();
  }
}

void WindowShadow::rebuildIfNeeded() {
  // While inactive, m_needRebuild stays set, so the first active placement rebuilds.
  if (!m_active || !m_form) return;
  const QSize frame = m_form->frameGeometry().size();
  const QSize want(frame.width() + 2 * orv::shadow::kMargin,
                   frame.height() + 2 * orv::shadow::kMargin);
  // Example: an 800x600 frame wants (800+2K)x(600+2K); any resize changes that size and forces a
  // rebuild.
  if (m_mask.size() != want) m_needRebuild = true;
  if (!m_needRebuild) return;
  m_needRebuild = false;

  // The form's own region, when it has one, shapes the mask; else its whole rectangle.
  std::vector<uint8_t> regionMask;
  const QRegion region = m_form->mask();
  if (!region.isEmpty()) {
    // One byte per frame pixel, set to 1 inside the form's mask region; clipping to the frame
    // keeps memset in bounds.
    regionMask.assign(static_cast<size_t>(frame.width()) * frame.height(), 0);
    for (const QRect& r : region) {
      const QRect clipped = r.intersected(QRect(QPoint(0, 0), frame));
      for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        std::memset(&regionMask[static_cast<size_t>(y) * frame.width() + clipped.left()], 1,
                    clipped.width());
    }
  }
  orv::shadow::Image img = orv::shadow::maskImage(frame.width(), frame.height(),
                                                  region.isEmpty() ? nullptr : &regionMask);
  orv::shadow::blur(img);
  // Rows are copied as 4 bytes per pixel into the kept QImage.
  m_mask = QImage(img.width, img.height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(m_mask.scanLine(y), img.pixel(0, y), static_cast<size_t>(img.width) * 4);
  AdjustBlendMasks(true);
}

void WindowShadow::AdjustBlendMasks(bool calledFromInternal) {
  Q_UNUSED(calledFromInternal);
  // An alpha-blended form lends its own strength to the shadow.
  m_constantAlpha = m_form ? m_form->windowOpacity() : 1.0;
  // Before any rebuild there is no mask, so only the opacity is updated.
  if (m_mask.isNull()) return;
  // The strength always comes from the kept blurred mask, so recolouring never loses it.
  orv::shadow::Image img;
  img.width = m_mask.width();
  img.height = m_mask.height();
  img.bgra.resize(static_cast<size_t>(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(img.pixel(0, y), m_mask.constScanLine(y), static_cast<size_t>(img.width) * 4);
  orv::shadow::alphaFromBlue(img, static_cast<uint8_t>(m_color.red()),
                             static_cast<uint8_t>(m_color.green()),
                             static_cast<uint8_t>(m_color.blue()));
  m_image = QImage(img.width, img.height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(m_image.scanLine(y), img.pixel(0, y), static_cast<size_t>(img.width) * 4);
  QWidget::update();
}

void WindowShadow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode first clears to transparent so earlier pixels never build up; drawing then blends
  // at the constant alpha.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), Qt::transparent);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(m_constantAlpha);
  p.drawImage(0, 0, m_image);
}
