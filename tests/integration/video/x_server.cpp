// Xvfb started on a free display number (-displayfd), and Xlib calls for what the
// window tests look at and do: titles, pixels, the icon property, focus and closing.
#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Runs a private Xvfb as a child process and drives it through one Xlib connection and short-lived
// helper programs. The constructor forks the server, reads the display number it reports through a
// pipe and connects; if a step fails, error_ says which and display_ stays null. The window
// queries and actions use display_ without testing it, so they need a constructor that succeeded.
// Failed X requests are ignored by the error handler, so results show in return values or by
// polling. The destructor ends the window manager, then the connections, then the server.
Display* Dpy(void* d) { return static_cast<Display*>(d); }

// A window that vanished between two calls is no reason to abort the test program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Starts a program with DISPLAY set to the server; its pid, or -1.
pid_t SpawnOnDisplay(const std::string& display, const std::vector<std::string>& args) {
    // posix_spawnp wants writable char pointers, hence the copies. Both string vectors must stay
    // unchanged once their pointers are taken, since a reallocation would leave argv or envp
    // dangling.
    std::vector<std::string> argv_s = args;
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = {"DISPLAY=" + display, "PATH=/usr/bin:/bin", "HOME=/nonexistent"};
    std::vector<char*> envp;
    for (std::string& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Blocks until the child ends and reaps it. The pid test comes first because waitpid(-1) would
// wait for any child, Xvfb included. A failed spawn, a failed wait and a death by signal all give
// -1, so 0 means a normal, successful exit.
int WaitStatus(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Depth-first search below `parent` (two levels: a window manager's frame holds the client).
Window FindTitled(Display* d, Window parent, const std::string& title, int levels) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            XWindowAttributes a;
            // A window with the right title that is not yet viewable is passed over, so FindWindow
            // keeps polling until it is shown.
            if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        // With levels 2 on the root, its children are tested and searched with levels 1, which
        // tests the grandchildren and goes no deeper.
        if (!found && levels > 1) found = FindTitled(d, children[i], title, levels - 1);
    }
    if (children) XFree(children);
    return found;
}

// Collects bytes up to the newline, so "99\n" gives "99". A timeout, a read error or an end of
// file gives an empty string, and digits without their newline are dropped. Polling in 50 ms
// slices keeps the deadline checked while nothing arrives.
std::string ReadDisplayNumber(int fd, int timeout_ms) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return text;
        text.push_back(c);
    }
    return {};
}

}  // namespace

XServer::XServer(int32_t width, int32_t height, int32_t depth) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    const std::string fd_text = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The pipe's write end must stay open across the exec, because Xvfb writes its display
        // number to that descriptor.
        execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only if the exec failed. _exit skips the exit handlers and stdio buffers
        // inherited from the test program.
        _exit(127);
    }
    // Without this close the parent would itself hold the pipe open, and a server that died early
    // would cost the full 10 s timeout instead of an immediate end of file.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error_ = "fork failed";
        return;
    }
    // Stored before the display number is read, so the destructor also stops a server that never
    // reported one.
    server_pid_ = pid;
    const std::string number = ReadDisplayNumber(fds[0], 10000);
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not report a display (is it installed?)";
        return;
    }
    name_ = ":" + number;
    // The handler applies to the whole process. Xlib's default one would print the error and exit.
    XSetErrorHandler(IgnoreXErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) error_ = "cannot open display " + name_;
}

XServer::~XServer() {
    if (wm_pid_ > 0) {
        kill(wm_pid_, SIGTERM);
        WaitStatus(wm_pid_);
    }
    // Connections close while the server still runs: closing talks to it, and a lost connection
    // makes Xlib end the process.
    if (holder_) XCloseDisplay(Dpy(holder_));
    if (display_) XCloseDisplay(Dpy(display_));
    if (server_pid_ > 0) {
        kill(server_pid_, SIGTERM);
        int status = 0;
        waitpid(server_pid_, &status, 0);
    }
}

bool XServer::StartWindowManager() {
    if (!display_ || wm_pid_ > 0) return wm_pid_ > 0;
    wm_pid_ = SpawnOnDisplay(name_, {"openbox", "--sm-disable"});
    if (wm_pid_ < 0) return false;
    // Up once the root window names the manager's check window: then it has taken the
    // map requests, but may still be starting (a loaded machine takes seconds there).
    Display* d = Dpy(display_);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // Checks without blocking whether the manager has exited. Clearing the pid after reaping keeps
    // the destructor from signalling a number the system may have reused.
    const auto ended = [&] {
        int status = 0;
        if (waitpid(wm_pid_, &status, WNOHANG) != wm_pid_) return false;
        wm_pid_ = -1;  // it ended: not installed or failed
        return true;
    };
    bool named = false;
    for (int i = 0; i < 1000 && !named; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A missing property also returns Success, but with null data, so both are tested. The
        // loop allows 1000 passes of 20 ms, about 20 s plus the time of the calls.
        if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success && data) {
            XFree(data);
            named = count == 1;
        }
        if (ended()) return false;
        if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!named) return false;
    // Ready once it manages a window: a probe mapped now is framed (reparented) and shown.
    // openbox drops a map request that comes while it is still starting: the probe asks
    // again every 200 ms.
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0);
    bool managed = false;
    for (int i = 0; i < 1000 && !managed; ++i) {
        if (i % 10 == 0) {
            XMapWindow(d, probe);
            XSync(d, False);
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XWindowAttributes a;
        if (XQueryTree(d, probe, &root, &parent, &children, &count)) {
            if (children) XFree(children);
            // A parent other than the root means the manager has put its frame around the probe.
            managed = parent != root && XGetWindowAttributes(d, probe, &a) && a.map_state == IsViewable;
        }
        // Leaves the loop instead of returning, so that the probe is still destroyed.
        if (ended()) break;
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    return managed;
}

// Closing the connection gives up its redirect on the root, which lets a window manager take it.
// Calling this with nothing held does nothing.
void XServer::ReleaseMapRequests() {
    if (holder_) XCloseDisplay(Dpy(holder_));
    holder_ = nullptr;
}

bool XServer::HoldMapRequests() {
    if (!display_ || holder_) return false;
    // A second connection is needed because the server redirects only map requests from other
    // clients; the probe below comes from display_.
    Display* d = XOpenDisplay(name_.c_str());
    if (!d) return false;
    // Only one client may redirect the root's substructure: the one a window manager takes.
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    // A refusal arrives as an X error, which the handler swallows, so only the probe can tell
    // whether the redirect was granted.
    XSync(d, False);
    holder_ = d;
    // Taken when a window mapped now stays unmapped.
    Display* own = Dpy(display_);
    const Window probe = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(own, probe);
    XSync(own, False);
    // If a window manager holds the redirect instead, this pause gives it time to map the probe,
    // which then counts as not held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XWindowAttributes a;
    const bool held = XGetWindowAttributes(own, probe, &a) && a.map_state == IsUnmapped;
    XDestroyWindow(own, probe);
    XSync(own, False);
    return held;
}

// Returns once xdotool has exited, which does not mean the game has handled the input; callers
// wait for the resulting event.
int XServer::XdoTool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return WaitStatus(SpawnOnDisplay(name_, argv));
}

bool XServer::SetKeyboardLayout(const std::string& layout) const {
    return WaitStatus(SpawnOnDisplay(name_, {"setxkbmap", layout})) == 0;
}

unsigned long XServer::FindWindow(const std::string& title, int timeout_ms) {
    Display* d = Dpy(display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The search runs at least once, even with a timeout of 0.
    do {
        if (const Window found = FindTitled(d, DefaultRootWindow(d), title, 2)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

XWindowGeometry XServer::Geometry(unsigned long window) {
    Display* d = Dpy(display_);
    XWindowGeometry g;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return g;
    Window child = 0;
    int sx = 0, sy = 0;
    // Under a window manager the attributes' x and y are relative to the frame, so the window's
    // own corner is translated to root coordinates.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &sx, &sy, &child);
    g = XWindowGeometry{sx, sy, a.width, a.height, a.map_state == IsViewable};
    return g;
}

XCapture XServer::Capture(unsigned long window) {
    Display* d = Dpy(display_);
    XCapture c;
    const Window w = window ? window : DefaultRootWindow(d);
    XWindowAttributes a;
    XSync(d, False);
    if (!XGetWindowAttributes(d, w, &a)) return c;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    // XGetImage fails when, for example, the window is no longer viewable. The capture then stays
    // empty, and a polling caller can try again.
    if (!image) return c;
    c.width = a.width;
    c.height = a.height;
    c.depth = image->depth;
    c.pixels.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
    // Rows are stored one after another: in a window 160 wide, pixel (3, 2) lands at 2 * 160 + 3 =
    // 323. XGetPixel yields raw pixel values, so a depth 16 screen gives 16-bit colours.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            c.pixels[static_cast<size_t>(y) * static_cast<size_t>(a.width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y));
    XDestroyImage(image);
    return c;
}

bool XServer::Icon(unsigned long window, int32_t& width, int32_t& height, std::vector<uint32_t>& argb) {
    Display* d = Dpy(display_);
    const Atom net_wm_icon = XInternAtom(d, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 1048576 values are read.
    if (XGetWindowProperty(d, window, net_wm_icon, 0, 1L << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return false;
    // Format 32 properties arrive as an array of longs, whatever the width of long.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    bool ok = false;
    if (format == 32 && count >= 2) {
        width = static_cast<int32_t>(values[0]);
        height = static_cast<int32_t>(values[1]);
        const unsigned long n = static_cast<unsigned long>(width) * static_cast<unsigned long>(height);
        // Two size values precede the pixels: a 32 x 32 icon needs at least 2 + 1024 = 1026
        // values. argb is written only after this test, but width and height may already have
        // changed when the result is false.
        if (width > 0 && height > 0 && count >= 2 + n) {
            argb.assign(n, 0);
            for (unsigned long i = 0; i < n; ++i) argb[i] = static_cast<uint32_t>(values[2 + i]);
            ok = true;
        }
    }
    XFree(data);
    return ok;
}

void XServer::Focus(unsigned long window) {
    Display* d = Dpy(display_);
    if (!window) {
        if (!own_window_) {
            XSetWindowAttributes attrs;
            // Keeps a window manager from intercepting the map or framing the window.
            attrs.override_redirect = True;
            own_window_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect, &attrs);
            XMapRaised(d, own_window_);
            XSync(d, False);
            // Waits up to about 1 s, because focusing a window that is not viewable is an X error
            // and would silently change nothing.
            for (int i = 0; i < 100; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, own_window_, &a) && a.map_state == IsViewable) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        window = own_window_;
    }
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
}

// Sends the message a window manager sends for its close box. It only asks: the program decides
// how to react, and the call does not wait for it.
void XServer::Close(unsigned long window) {
    Display* d = Dpy(display_);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
}

void XServer::Maximise(unsigned long window) {
    Display* d = Dpy(display_);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;  // from an application
    // The request goes to the root with these masks so that the window manager receives it.
    // Without one nothing happens, and with one the resize comes later, so callers poll the size.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
}
