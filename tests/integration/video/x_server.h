// A private X server (Xvfb) for the window tests, started and stopped by the test
// itself, and what the tests do through it: find the game's window by title, read
// its pixels back, read its icon, move the focus, and close it as a user would.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XCapture {
    int32_t width = 0, height = 0, depth = 0;
    std::vector<uint32_t> pixels;  // the server's own pixel values (0x00RRGGBB at 24, 5-6-5 at 16)
};

struct XWindowGeometry {
    int32_t x = 0, y = 0, width = 0, height = 0;  // on the screen
    bool viewable = false;
};

class XServer {
public:
    // Starts Xvfb with one screen of width x height at the given depth; ok() tells.
    XServer(int32_t width, int32_t height, int32_t depth);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string& error() const { return error_; }
    // ":N", for the DISPLAY of child processes.
    const std::string& name() const { return name_; }

    // Starts openbox on this display and waits until it manages windows (a probe window
    // is framed and shown); false when it is not installed or does not come up. It ends
    // with the server.
    bool StartWindowManager();
    // Takes the map requests of the screen as a window manager does, and never answers
    // them: a manager that hangs while starting. Until the server ends.
    bool HoldMapRequests();
    // Lets them go unanswered, as a manager that ends: the requests it held are lost.
    void ReleaseMapRequests();
    // Runs xdotool on this display: its exit status, or -1 when it cannot be run.
    int XdoTool(const std::vector<std::string>& args) const;
    // Runs setxkbmap on this display with the given layout (for example "de"); true on success.
    bool SetKeyboardLayout(const std::string& layout) const;

    // The viewable window with this title (a top-level one, or the client inside a window
    // manager's frame), or 0 after timeout_ms.
    unsigned long FindWindow(const std::string& title, int timeout_ms = 5000);
    XWindowGeometry Geometry(unsigned long window);
    // The window's contents (0 for the whole screen).
    XCapture Capture(unsigned long window);
    // The window's _NET_WM_ICON: first image's width, height and 0xAARRGGBB pixels.
    bool Icon(unsigned long window, int32_t& width, int32_t& height, std::vector<uint32_t>& argb);
    // Gives the window the keyboard focus; 0 gives it to a window of the test's own.
    void Focus(unsigned long window);
    // Asks the window to close, as a window manager does when the user clicks its close box.
    void Close(unsigned long window);
    // Asks the window manager to maximise the window, as its title bar's button does.
    void Maximise(unsigned long window);

private:
    void* display_ = nullptr;  // Display*
    int server_pid_ = -1;
    int wm_pid_ = -1;
    void* holder_ = nullptr;  // Display* of HoldMapRequests
    std::string name_;
    std::string error_;
    unsigned long own_window_ = 0;
};
