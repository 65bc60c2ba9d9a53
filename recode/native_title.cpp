/*
 * Replaces a window's X11 title properties with empty ones through Qt's own xcb connection. It
 * acts only on the xcb platform and on a window that already exists; a build without xcb gets an
 * empty function, so callers need no condition.
 */
#include "native_title.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef RECODE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace recode {

#if defined(RECODE_HAVE_XCB) && QT_CONFIG(xcb)
namespace {
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // The 0 asks the server to create the atom if it has none by that name.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    // xcb hands over replies allocated with malloc, and the caller frees them.
    std::free(reply);
    return atom;
}
}  // namespace

void EmptyNativeTitle(QWidget* window) {
    // Other platforms may offer the X11 interface too (offscreen does), without X windows.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 ||
        !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t* connection = x11->connection();
    if (!connection) return;
    // winId() would itself create a missing native window, hence the check for a created one
    // above.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Window managers show _NET_WM_NAME where it is set, and the older WM_NAME otherwise.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, "_NET_WM_NAME"),
                        Atom(connection, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    // Requests wait in xcb's buffer; the flush sends them now.
    xcb_flush(connection);
}
#else
void EmptyNativeTitle(QWidget*) {}
#endif

}  // namespace recode
