// The display device: what the software video back-end asks of the screen (device,
// cooperative level, display modes, a primary surface that is the main window, system
// memory surfaces in the display's pixel format, lock with pitch, copies to the window,
// lost surfaces). One SDL implementation and a test double that offers chosen modes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Result codes: 0 success, anything else a failure code the back-end logs in hex.
inline constexpr uint32_t kDisplayOk = 0;
inline constexpr uint32_t kDisplayErrGeneric = 0x80004005u;
inline constexpr uint32_t kDisplayErrOutOfMemory = 0x8007000Eu;
inline constexpr uint32_t kDisplayErrUnsupported = 0x80004001u;
inline constexpr uint32_t kDisplayErrInvalidMode = 0x88760078u;
inline constexpr uint32_t kDisplayErrSurfaceLost = 0x887601C2u;

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;     // bits a pixel occupies in memory: 16, 24 or 32
    int32_t refresh = 0;  // Hz, 0 when unknown
};

struct DisplayRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A surface: the primary (the window) or a system-memory surface of the display format.
struct DisplaySurface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;     // 16 (5-6-5), 24 (packed B, G, R in memory) or 32 (B, G, R, x)
    bool primary = false;
    bool lost = false;
    void* impl = nullptr;  // the implementation's own data
};

// The window's own pixels, locked for a frame written straight into them.
struct WindowPixels {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0, height = 0;  // drawable pixels
    int32_t bits = 32;              // 16 (5-6-5), 24 (B, G, R) or 32 (B, G, R, x)
    // The pixels still hold what was written into them before the last ShowWindowPixels
    // (the same surface, which nothing else wrote since).
    bool hold_last_shown = false;
};

class DisplayDevice {
public:
    virtual ~DisplayDevice() = default;
    // The platform's video side can be reached at all (the library is present).
    virtual bool Available() = 0;
    // Creates the device object; the cooperative level is then set on it.
    virtual uint32_t Create() = 0;
    virtual void Release() = 0;
    // Desktop depth: bits a pixel of the desktop occupies in memory.
    virtual int32_t DesktopDepth() = 0;
    // Every mode the device can serve; the callback returns false to stop.
    virtual uint32_t EnumModes(bool (*callback)(const DisplayMode& mode, void* context), void* context) = 0;
    // window == false: normal (windowed) use; true: exclusive full screen.
    virtual uint32_t SetCooperativeLevel(bool fullscreen) = 0;
    virtual uint32_t SetDisplayMode(int32_t width, int32_t height, int32_t bits) = 0;
    // Full-screen sizes the display does not list are served all the same, scaled into a
    // desktop-sized window at the desktop's depth.
    virtual bool ScalesUnlistedModes() { return false; }
    virtual void RestoreDisplayMode() = 0;
    // The primary surface: the main window, in the current mode's depth.
    virtual uint32_t CreatePrimary(DisplaySurface** out) = 0;
    // A system-memory surface of the given size and the pixel format of `like`.
    virtual uint32_t CreateSurface(int32_t width, int32_t height, const DisplaySurface& like, DisplaySurface** out) = 0;
    // A clipper attached to the main window and set on the primary (windowed mode).
    virtual uint32_t CreateClipper(DisplaySurface* primary) = 0;
    virtual void ReleaseSurface(DisplaySurface* surface) = 0;
    virtual uint32_t Lock(DisplaySurface* surface, uint8_t** pixels, int32_t* pitch) = 0;
    virtual void Unlock(DisplaySurface* surface) = 0;
    virtual uint32_t Restore(DisplaySurface* surface) = 0;
    // Copies the whole source to dest_rect (screen coordinates) of the primary.
    virtual uint32_t Blt(DisplaySurface* primary, const DisplayRect& dest_rect, DisplaySurface* source) = 0;
    // Copies the whole source to (0, 0) of the primary.
    virtual uint32_t BltFast(DisplaySurface* primary, DisplaySurface* source) = 0;
    // Where frames appear, in screen coordinates (windowed: the window's client area; full
    // screen: the whole screen, or the centred area the frame is scaled into), and the
    // screen position of the window's client origin (pointer messages are relative to it).
    virtual void ClientGeometry(DisplayRect& client_rect, int32_t& origin_x, int32_t& origin_y) = 0;
    // The last frame shown, as a 32-bit B, G, R, x copy (width * height words); false when none.
    virtual bool ReadPresented(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) = 0;
    // The window's pixels for a frame converted and scaled straight into them; false when
    // the device offers none (the frame then goes through the back surface and a copy).
    virtual bool LockWindowPixels(WindowPixels& out) {
        out = WindowPixels{};
        return false;
    }
    // Unlocks and shows what was written since LockWindowPixels.
    virtual uint32_t ShowWindowPixels() { return kDisplayErrGeneric; }
};

// The device the back-end uses: the SDL one unless a test installed another.
DisplayDevice& SysDisplay();
// Test seam: null restores the SDL device.
void SysSetDisplay(DisplayDevice* device);

// Test double: offers the given modes at a chosen desktop depth, keeps surfaces in memory,
// fails chosen calls and loses surfaces on demand; records the calls it saw.
class DisplayDouble : public DisplayDevice {
public:
    struct Failures {
        bool available = false;  // Available() returns false
        uint32_t create = 0, enum_modes = 0, cooperative = 0, set_mode = 0, primary = 0, surface = 0,
                 clipper = 0, lock = 0, restore = 0, blt = 0, blt_fast = 0;
        int lock_failures = 1;  // how many Lock calls fail while `lock` is set
    };
    std::vector<DisplayMode> modes;
    int32_t desktop_depth = 32;
    bool scales_unlisted = false;  // ScalesUnlistedModes()
    int32_t desktop_width = 1024, desktop_height = 768;
    Failures fail;
    // Calls seen, in order, by name ("Create", "EnumModes", "SetDisplayMode 800x600x16", ...).
    std::vector<std::string> calls;
    int32_t enum_calls = 0;
    int32_t mode_bits = 0;  // depth after SetDisplayMode (0: desktop)
    bool fullscreen = false;
    int32_t live_surfaces = 0;
    DisplaySurface* last_primary = nullptr;
    DisplayRect last_blt_rect;
    DisplayRect client{0, 0, 640, 480};  // what ClientGeometry reports
    int32_t origin_x = 0, origin_y = 0;
    std::vector<uint32_t> presented;  // 32-bit copy of what the last copy showed
    int32_t presented_width = 0, presented_height = 0;

    bool Available() override;
    uint32_t Create() override;
    void Release() override;
    int32_t DesktopDepth() override;
    uint32_t EnumModes(bool (*callback)(const DisplayMode&, void*), void* context) override;
    uint32_t SetCooperativeLevel(bool fullscreen) override;
    uint32_t SetDisplayMode(int32_t width, int32_t height, int32_t bits) override;
    bool ScalesUnlistedModes() override { return scales_unlisted; }
    void RestoreDisplayMode() override;
    uint32_t CreatePrimary(DisplaySurface** out) override;
    uint32_t CreateSurface(int32_t width, int32_t height, const DisplaySurface& like, DisplaySurface** out) override;
    uint32_t CreateClipper(DisplaySurface* primary) override;
    void ReleaseSurface(DisplaySurface* surface) override;
    uint32_t Lock(DisplaySurface* surface, uint8_t** pixels, int32_t* pitch) override;
    void Unlock(DisplaySurface* surface) override;
    uint32_t Restore(DisplaySurface* surface) override;
    uint32_t Blt(DisplaySurface* primary, const DisplayRect& dest_rect, DisplaySurface* source) override;
    uint32_t BltFast(DisplaySurface* primary, DisplaySurface* source) override;
    void ClientGeometry(DisplayRect& client_rect, int32_t& origin_x, int32_t& origin_y) override;
    bool ReadPresented(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) override;

private:
    uint32_t Copy(DisplaySurface* source);
};

// Bytes of one pixel at a depth (16 -> 2, 24 -> 3, 32 -> 4; 0 for others).
int32_t DisplayBytesPerPixel(int32_t bits);
// Reads one pixel of a surface row back as 0x00RRGGBB (tests, screenshots).
uint32_t DisplayReadPixel(const uint8_t* row, int32_t x, int32_t bits);
// Writes a 32-bit B, G, R, x image as a BMP file; false when it cannot be written.
[[nodiscard]] bool SysSaveBMP(const char* path, const std::vector<uint32_t>& pixels, int32_t width,
                              int32_t height);
