/*
 * Searches the window tree under the display's root for an exact title and sends that window a
 * WM_DELETE_WINDOW client message through WM_PROTOCOLS. A fresh display connection is opened and
 * closed on every call.
 */
#include "close_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace hub::testing {

namespace {
// Depth-first: a window whose own name matches is returned before its children are queried, and
// the first match in child order wins. 0 means no match or a failed tree query; each name and
// child list Xlib returns is freed.
Window find_by_title(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find_by_title(d, children[i], title);
    if (children) XFree(children);
    return found;
}
}  // namespace

bool request_window_close(const std::string& display, const std::string& title) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Window w = find_by_title(d, DefaultRootWindow(d), title);
    if (w) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &event);
        // Flushing before XCloseDisplay makes sure the queued event actually leaves this
        // connection.
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

}  // namespace hub::testing
