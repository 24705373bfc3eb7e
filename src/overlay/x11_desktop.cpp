/*
 * Answers questions about the X11 display over the connection Qt already holds, and sorts its raw
 * events. The queries wait for the server's reply, and give an empty answer when there is no
 * connection or a reply fails. The two watch functions widen what the server reports;
 * x11IsChangeOf() and x11RestackedTopLevel() then recognise those reports in the native event
 * stream, so watching has to come first.
 */
#include "overlay/x11_desktop.h"

#include <QGuiApplication>
#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace velorin {

namespace {

// Null on another platform. Qt owns the connection, so it must not be closed here.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// XCB hands over replies allocated with malloc, so they are released with free rather than delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* value)
{
    return Reply<T>(value, &std::free);
}

// The screen the display names (":0.1" is screen 1), with its number.
xcb_screen_t* defaultScreen(xcb_connection_t* c, int* number)
{
    char* host = nullptr;
    int display = 0;
    *number = 0;
    // A null name means the DISPLAY variable; a return of 0 is a failure, after which screen 0 is
    // taken.
    if (xcb_parse_display(nullptr, &host, &display, number) == 0)
        *number = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == *number)
            return it.data;
    }
    return nullptr;
}

} // namespace

// By the EWMH convention a compositor owns the selection _NET_WM_CM_Sn of screen n, such as
// _NET_WM_CM_S1 for screen 1, so an owner means that one runs.
bool x11CompositorRunning()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    int number = 0;
    if (!defaultScreen(c, &number))
        return false;
    // the compositor's selection is named once per process and then asked by its atom
    static xcb_atom_t selection = XCB_ATOM_NONE;
    if (selection == XCB_ATOM_NONE) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(number);
        // The 0 has the server create the atom if nobody has named it yet, so the kept value also
        // serves for a compositor started later. A failed reply is not kept, and the next call
        // asks again.
        const auto atom = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
        if (!atom)
            return false;
        selection = atom->atom;
    }
    const auto owner = reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

std::optional<QRect> x11ShownWindowRect(quint32 window)
{
    xcb_connection_t* c = connection();
    int number = 0;
    xcb_screen_t* screen = c ? defaultScreen(c, &number) : nullptr;
    if (!screen || window == 0)
        return std::nullopt;
    // Viewable means that the window and all its ancestors are mapped. The window may vanish
    // between the requests, so each reply is checked.
    const auto attributes = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    const auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // The geometry's own position is relative to the parent, which is often the window manager's
    // frame; translating the window's origin to the root gives its place on the screen, in device
    // pixels.
    const auto origin = reply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

namespace {

// Adds to what this connection hears of the window, keeping what Qt asked for.
void addEventMask(xcb_connection_t* c, xcb_window_t window, uint32_t mask)
{
    const auto attributes = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes)
        return;
    // Setting a mask replaces this client's whole selection, so the present bits are read and
    // joined with the new ones.
    const uint32_t wanted = attributes->your_event_mask | mask;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &wanted);
    xcb_flush(c);
}

} // namespace

void x11WatchWindow(quint32 window)
{
    if (xcb_connection_t* c = connection(); c && window != 0)
        addEventMask(c, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

// Substructure events on the root window report its children, which are the top-level windows.
void x11WatchTopLevels()
{
    xcb_connection_t* c = connection();
    int number = 0;
    if (xcb_screen_t* screen = c ? defaultScreen(c, &number) : nullptr)
        addEventMask(c, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

quint32 x11RestackedTopLevel(const void* event)
{
    // every event of the display passes here: the screen is looked up once
    static xcb_screen_t* screen = [] {
        xcb_connection_t* c = connection();
        int number = 0;
        return c ? defaultScreen(c, &number) : nullptr;
    }();
    if (!screen)
        return 0;
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    // The top bit marks an event sent by another client, and is masked off to compare the type.
    switch (e->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        // The same event type also arrives for windows watched by themselves; only those reported
        // through the root concern top-level windows. Plain moves and resizes count here as well.
        return configure->event == screen->root ? configure->window : 0;
    }
    case XCB_MAP_NOTIFY: {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(e);
        return map->event == screen->root ? map->window : 0;
    }
    default:
        return 0;
    }
}

// The event must be an XCB one, as it is cast unchecked. Unmapping counts too, since a hidden
// window has no rectangle to keep clear of.
bool x11IsChangeOf(const void* event, quint32 window)
{
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    switch (e->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == window;
    case XCB_MAP_NOTIFY:
        return reinterpret_cast<const xcb_map_notify_event_t*>(e)->window == window;
    case XCB_UNMAP_NOTIFY:
        return reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == window;
    default:
        return false;
    }
}

} // namespace velorin
