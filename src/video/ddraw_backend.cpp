// The software back-end's device: detection and loading of the display library,
// InitDevice with its mode selection (32, 24, then 16 bits), the primary and back
// surfaces, the clipper and the frame-buffer bitmap; release and teardown.
#include <cstdlib>
#include <cstring>

#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "gfx/bitmap_table.h"
#include "gfx/frame_changes.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "video/software_services.h"
#include "video/video_state.h"

namespace {

// Travels through EnumModes as an untyped pointer: the first three fields are the size and depth
// wanted, and found is the answer MatchMode writes back.
struct ModeSearch {
    int32_t width, height, bits;
    bool found;
};

// A true return asks for the next mode. The refresh rate is logged but not compared, so among
// modes of equal size and depth the first one listed wins.
bool MatchMode(const DisplayMode& mode, void* context) {
    auto* search = static_cast<ModeSearch*>(context);
    if (mode.width != search->width || mode.height != search->height || mode.bits != search->bits) return true;
    Log("Selected mode %dx%dx%d@%d\n", mode.width, mode.height, mode.bits, mode.refresh);
    search->found = true;
    return false;  // the first exact match ends the enumeration
}

// Full screen: the depth the display offers the video size at (32, then 24, then 16).
bool SelectDepth(DisplayDevice& device, int32_t& depth) {
    constexpr int32_t kDepths[] = {32, 24, 16};
    for (size_t i = 0; i < 3; ++i) {
        ModeSearch search{host.params.width, host.params.height, kDepths[i], false};
        depth = kDepths[i];
        const uint32_t rc = device.EnumModes(MatchMode, &search);
        if (rc != kDisplayOk) {
            Log("<= [FAIL] EnumDisplayModes failed (0x%x)\n", rc);
            return false;
        }
        if (search.found) return true;
        if (i + 1 < 3) Log("=> degrading to %d-bits.\n", kDepths[i + 1]);
    }
    if (device.ScalesUnlistedModes()) {
        // A size the display does not list is served scaled anyway: at the desktop's depth,
        // not at the 16 bits the search ended on.
        depth = device.DesktopDepth();
        Log("> %dx%d is served scaled at %d bits\n", host.params.width, host.params.height, depth);
        return true;
    }
    depth = 16;  // no depth matched: the start goes on with 16 bits
    return true;
}

}  // namespace

void SoftwareQueryGeometry(MainWindowGeometry& geometry) {
    // Only once InitDevice has finished, until the teardown.
    if (!video.ddraw || !video.device_up) return;
    DisplayRect r;
    video.ddraw->ClientGeometry(r, geometry.origin_x, geometry.origin_y);
    geometry.client_rect = ClientRect{r.left, r.top, r.right, r.bottom};
}

namespace {

// The "QUO_FRAME_BUFFER" record at the video size with a fresh zeroed buffer.
bool PrepareFrameBuffer() {
    if (Bitmap* old = gfx.frame_buffer; old && old->pixels) {
        if (old->codec_owned) ReleaseFramePixels(*old);
        else std::free(old->pixels);
        old->pixels = nullptr;
        old->codec_owned = 0;
    }
    const HostFrameBufferLookup own_lookup;
    // Deliberate: docs/deliberate-behaviours.md#frame-buffer-load
    Bitmap* fb = LoadBitmap("QUO_FRAME_BUFFER");
    if (fb->pixels) {  // a file of that name was found: its pixels are not the frame
        if (fb->codec_owned) ReleaseFramePixels(*fb);
        else std::free(fb->pixels);
        fb->pixels = nullptr;
        fb->codec_owned = 0;
    }
    gfx.frame_buffer = fb;
    gfx.render_target = fb;
    fb->width = host.params.width;
    fb->height = host.params.height;
    const size_t count = static_cast<size_t>(fb->width > 0 ? fb->width : 0) * static_cast<size_t>(fb->height > 0 ? fb->height : 0);
    fb->pixels = static_cast<uint32_t*>(std::calloc(count ? count : 1, sizeof(uint32_t)));
    NoteFrameBufferDrawn();
    if (!fb->pixels) {
        Log("<= [FAIL] out of memory for the frame buffer %dx%d\n", fb->width, fb->height);
        return false;
    }
    return true;
}

}  // namespace

VideoState video;

// Only a probe: the device is created and released at once, and InitDevice creates it again for
// use.
bool DetectDirectDraw() {
    DisplayDevice& device = SysDisplay();
    if (!device.Available()) return false;
    const bool ok = device.Create() == kDisplayOk;
    device.Release();
    return ok;
}

// The flag is cleared first, so a failed load leaves library_loaded false.
bool LoadDirectDraw() {
    UnloadDirectDraw();
    if (!SysDisplay().Available()) {
        Log("<= [FAIL] DX5 library init failed.\n");
        return false;
    }
    video.library_loaded = true;
    return true;
}

void UnloadDirectDraw() { video.library_loaded = false; }

DisplaySurface* CreateBackBuffer(int32_t width, int32_t height) {
    // The surface held as back_surface (the primary during InitDevice) gives the format.
    if (!video.ddraw || !video.back_surface) return nullptr;
    DisplaySurface* surface = nullptr;
    const uint32_t rc = video.ddraw->CreateSurface(width, height, *video.back_surface, &surface);
    if (rc != kDisplayOk || !surface) {
        Log("<= [FAIL] CreateSurface failed (0x%x)\n", rc);
        return nullptr;
    }
    return surface;
}

bool InitDevice() {
    InstallDrawingBackend(software_backend);
    video.ddraw = nullptr;
    if (!CreateMainWindow()) return false;
    DisplayDevice& device = SysDisplay();
    if (const uint32_t rc = device.Create(); rc != kDisplayOk) {
        Log("<= [FAIL] DirectDrawCreate failed (0x%x)\n", rc);
        return false;
    }
    video.ddraw = &device;
    const bool windowed = host.params.windowed != 0;
    int32_t depth = 0;
    if (windowed) {
        depth = device.DesktopDepth();
    } else if (!SelectDepth(device, depth)) {
        return false;
    }
    SetHostDepth(depth);
    if (const uint32_t rc = device.SetCooperativeLevel(!windowed); rc != kDisplayOk) {
        Log("<= [FAIL] SetCooperativeLevel failed (0x%x).\n", rc);
        return false;
    }
    if (!windowed) {
        if (const uint32_t rc = device.SetDisplayMode(host.params.width, host.params.height, depth); rc != kDisplayOk) {
            Log("<= [FAIL] SetDisplayMode %dx%dx%dx failed (0x%x).\n", host.params.width, host.params.height, depth, rc);
            return false;
        }
    }
    if (const uint32_t rc = device.CreatePrimary(&video.front_surface); rc != kDisplayOk || !video.front_surface) {
        Log("CreateSurface (front buffer) failed (0x%x).\n", rc);
        return false;
    }
    video.back_surface = video.front_surface;
    video.back_surface = CreateBackBuffer(host.params.width, host.params.height);
    // Presentation needs both surfaces: without the back surface the start fails.
    if (!video.back_surface) return false;
    if (windowed) {
        if (const uint32_t rc = device.CreateClipper(video.front_surface); rc != kDisplayOk) {
            Log("<= [FAIL] Unable to create clipper (0x%x)\n", rc);
            return false;
        }
    }
    if (!PrepareFrameBuffer()) return false;
    video.device_up = true;
    UpdateClientRect();
    Log("<= DX5 InitDevice ok\n");
    // Deliberate: docs/deliberate-behaviours.md#restart-clears-keys
    for (int k = 0; k < 256; ++k) input_state[k] = 0;
    return true;
}

// Surfaces go before the device, since they are released through it. A repeated call finds ddraw
// null and does no further release.
void ReleaseDirectDraw() {
    if (!video.ddraw) {
        video.back_surface = video.front_surface = nullptr;
        return;
    }
    // The comparison keeps a surface held under both names from being released twice.
    if (video.back_surface && video.back_surface != video.front_surface) video.ddraw->ReleaseSurface(video.back_surface);
    video.back_surface = nullptr;
    if (video.front_surface) video.ddraw->ReleaseSurface(video.front_surface);
    video.front_surface = nullptr;
    video.ddraw->Release();
    video.ddraw = nullptr;
}

void TeardownDirectDraw() {
    if (video.ddraw) video.ddraw->RestoreDisplayMode();
    ReleaseDirectDraw();
    UnloadDirectDraw();
    video.device_up = false;
    DestroyMainWindow();
}
