/*
 * Lists the screen rectangles of the other windows shown on an X11 desktop, asking the server
 * afresh at each call. The window manager's client list on the root window is preferred; when it
 * is empty, the root's own children are taken instead. Windows may vanish between two requests, so
 * a missing reply means a window skipped or an empty property, not an error. Without an X11
 * connection, or without xcb in the build, the list is empty.
 */
#include "notification/DesktopWindows.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tess {

#if QT_CONFIG(xcb)
namespace {

// Replies of xcb are allocated by it and freed by the caller.
template <typename Reply> struct Owned {
    Reply* reply;
    explicit Owned(Reply* r) : reply(r) {}
    ~Owned() { std::free(reply); }
    // A copy would free the same reply twice. A null reply may be held, so it is tested before
    // use.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // The argument 1 asks for existing atoms only: a name nobody has interned gives XCB_ATOM_NONE,
    // which Property answers with an empty list.
    Owned reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// A property of 32-bit items (windows, atoms, cardinals), empty when absent.
std::vector<uint32_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type) {
    if (name == XCB_ATOM_NONE)
        return {};
    // The length is counted in 32-bit units, so at most 4096 items are read. The 0 after the
    // connection leaves the property in place.
    Owned reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.reply));
    // The value's length is in bytes: 12 bytes make 3 items. They are copied out before the reply
    // is freed.
    return {items, items + xcb_get_property_value_length(reply.reply) / 4};
}

bool Viewable(xcb_connection_t* connection, xcb_window_t window, bool* overrideRedirect) {
    Owned reply(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!reply)
        return false;
    if (overrideRedirect)
        *overrideRedirect = reply->override_redirect;
    // A mapped window with an unmapped ancestor is not viewable, so it is left out too.
    return reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The window's rectangle on the root window.
QRect RootRect(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    Owned geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // A window manager usually puts a client inside a frame of its own, and the geometry's
    // position is then relative to that frame; translating the window's origin gives its place on
    // the root.
    Owned origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return {origin->dst_x, origin->dst_y, geometry->width + 2 * geometry->border_width,
            geometry->height + 2 * geometry->border_width};
}

} // namespace

QList<QRect> DesktopWindows::OtherFrames(WId own) {
    QList<QRect> frames;
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return frames;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t cardinal = XCB_ATOM_CARDINAL;
    const std::vector<uint32_t> clients =
        Property(connection, root, Atom(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!clients.empty()) {
        // A window manager: its clients, each grown by its decorations.
        const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
        const xcb_atom_t desktop = Atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
        const xcb_atom_t dock = Atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
        for (xcb_window_t window : clients) {
            if (window == own || !Viewable(connection, window, nullptr))
                continue;
            const std::vector<uint32_t> types = Property(connection, window, type, XCB_ATOM_ATOM);
            if (!types.empty() && (types.front() == desktop || types.front() == dock))
                continue;
            QRect rect = RootRect(connection, root, window);
            const std::vector<uint32_t> frame = Property(connection, window, extents, cardinal);
            // The extents come as left, right, top, bottom. With 1, 1, 24, 1, a client of 800x600
            // at (100, 100) becomes 802x625 at (99, 76).
            if (frame.size() == 4)
                rect.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
            if (rect.isValid())
                frames << rect;
        }
        // Returned even when every client was left out: the root's children are looked at only
        // when there is no client list.
        return frames;
    }
    // No window manager: the top-level windows shown, menus and tips left out.
    Owned tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return frames;
    // The array lies inside the reply, so `tree` has to outlive the loop.
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    for (int i = 0; i < xcb_query_tree_children_length(tree.reply); ++i) {
        bool overrideRedirect = false;
        if (children[i] == own || !Viewable(connection, children[i], &overrideRedirect) ||
            overrideRedirect)
            continue;
        const QRect rect = RootRect(connection, root, children[i]);
        // The empty rectangle RootRect gives for a window gone meanwhile is not valid and is
        // dropped here.
        if (rect.isValid())
            frames << rect;
    }
    return frames;
}

#else

QList<QRect> DesktopWindows::OtherFrames(WId) {
    return {};
}

#endif

} // namespace tess
