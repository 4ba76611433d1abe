// The display test double: chosen modes and desktop depth, memory surfaces, chosen
// failures and lost surfaces; what the last copy showed is kept as a 32-bit image.
#include <cstdio>
#include <cstring>

#include "sys/display.h"

namespace {

// The pixel block behind a back surface's impl. Created in CreateSurface and deleted in
// ReleaseSurface; a primary has none.
struct MemorySurface {
    std::vector<uint8_t> bytes;
    int32_t pitch = 0;
};

MemorySurface* Memory(DisplaySurface* s) { return static_cast<MemorySurface*>(s->impl); }

}  // namespace

// The 0 for other depths doubles as the validity test in CreateSurface.
int32_t DisplayBytesPerPixel(int32_t bits) {
    switch (bits) {
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// The caller must pass the start of the row and an x inside it; nothing is checked here. An
// unknown depth reads as black.
uint32_t DisplayReadPixel(const uint8_t* row, int32_t x, int32_t bits) {
    switch (bits) {
    case 16: {
        // The low byte comes first. Pure red is stored as 00 F8, giving v = 0xF800 and r = 31,
        // which widens to 248 | 7 = 255, so full intensity stays full.
        const uint32_t v = static_cast<uint32_t>(row[2 * x]) | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
        const uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
        // Expand to 8 bits the way a display does (top bits repeated).
        return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
    case 24: {
        const uint8_t* p = row + 3 * x;
        return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    case 32: {
        const uint8_t* p = row + 4 * x;
        // The fourth byte is dropped, so whatever a renderer leaves there does not affect
        // comparisons.
        return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    default: return 0;
    }
}

bool DisplayDouble::Available() {
    calls.emplace_back("Available");
    return !fail.available;
}

uint32_t DisplayDouble::Create() {
    calls.emplace_back("Create");
    return fail.create;
}

void DisplayDouble::Release() { calls.emplace_back("Release"); }

int32_t DisplayDouble::DesktopDepth() { return desktop_depth; }

// The call is counted and recorded before the chosen failure is returned, so tests see failed
// attempts too. The other calls that can fail record themselves first in the same way.
uint32_t DisplayDouble::EnumModes(bool (*callback)(const DisplayMode&, void*), void* context) {
    ++enum_calls;
    calls.emplace_back("EnumModes");
    if (fail.enum_modes) return fail.enum_modes;
    for (const DisplayMode& m : modes)
        if (!callback(m, context)) break;
    return kDisplayOk;
}

uint32_t DisplayDouble::SetCooperativeLevel(bool full) {
    calls.emplace_back(full ? "SetCooperativeLevel fullscreen" : "SetCooperativeLevel normal");
    if (fail.cooperative) return fail.cooperative;
    fullscreen = full;
    return kDisplayOk;
}

// The size is not checked against `modes`: any request succeeds unless fail.set_mode is set, and a
// failure leaves the former depth in place.
uint32_t DisplayDouble::SetDisplayMode(int32_t width, int32_t height, int32_t bits) {
    char text[64];
    std::snprintf(text, sizeof text, "SetDisplayMode %dx%dx%d", width, height, bits);
    calls.emplace_back(text);
    if (fail.set_mode) return fail.set_mode;
    mode_bits = bits;
    return kDisplayOk;
}

void DisplayDouble::RestoreDisplayMode() {
    calls.emplace_back("RestoreDisplayMode");
    mode_bits = 0;
}

uint32_t DisplayDouble::CreatePrimary(DisplaySurface** out) {
    calls.emplace_back("CreatePrimary");
    *out = nullptr;
    if (fail.primary) return fail.primary;
    auto* s = new DisplaySurface;
    s->primary = true;
    // Same rule as the SDL device: the mode's depth counts only in full screen and after
    // SetDisplayMode, otherwise the desktop's.
    s->bits = fullscreen && mode_bits ? mode_bits : desktop_depth;
    s->width = desktop_width;
    s->height = desktop_height;
    ++live_surfaces;
    // Gives tests a handle for setting `lost` on the primary while the back-end owns it.
    // ReleaseSurface clears it again so that it never dangles.
    last_primary = s;
    *out = s;
    return kDisplayOk;
}

uint32_t DisplayDouble::CreateSurface(int32_t width, int32_t height, const DisplaySurface& like, DisplaySurface** out) {
    calls.emplace_back("CreateSurface");
    *out = nullptr;
    if (fail.surface) return fail.surface;
    const int32_t bpp = DisplayBytesPerPixel(like.bits);
    if (width <= 0 || height <= 0 || bpp == 0) return kDisplayErrInvalidMode;
    auto* mem = new MemorySurface;
    // Rounds the row up to a multiple of 8: 5 pixels at 24 bits take 15 bytes and get a pitch of
    // 16, which exposes code that steps by width. Rows already a multiple of 8, such as 640 pixels
    // at 16 bits, get no padding.
    mem->pitch = (width * bpp + 7) & ~7;  // a pitch wider than the row, as devices have
    // The filler is not zero, so pixels never drawn show up in the presented image instead of
    // passing for black.
    mem->bytes.assign(static_cast<size_t>(mem->pitch) * static_cast<size_t>(height), 0xCD);
    auto* s = new DisplaySurface;
    s->width = width;
    s->height = height;
    s->bits = like.bits;
    s->impl = mem;
    ++live_surfaces;
    *out = s;
    return kDisplayOk;
}

uint32_t DisplayDouble::CreateClipper(DisplaySurface*) {
    calls.emplace_back("CreateClipper");
    return fail.clipper;
}

void DisplayDouble::ReleaseSurface(DisplaySurface* surface) {
    if (!surface) return;
    calls.emplace_back(surface->primary ? "ReleasePrimary" : "ReleaseSurface");
    if (surface == last_primary) last_primary = nullptr;
    // Null for a primary, where delete does nothing.
    delete Memory(surface);
    delete surface;
    // Both create calls add one, so a count back at 0 means every surface was released.
    --live_surfaces;
}

uint32_t DisplayDouble::Lock(DisplaySurface* surface, uint8_t** pixels, int32_t* pitch) {
    calls.emplace_back("Lock");
    // Fails a limited number of times: with the default of 1 the first Lock returns the code and
    // the second goes on to the normal checks, which lets a retry be tested.
    if (fail.lock && fail.lock_failures > 0) {
        --fail.lock_failures;
        return fail.lock;
    }
    // Stays so until Restore succeeds, since nothing else here clears the flag.
    if (surface->lost) return kDisplayErrSurfaceLost;
    MemorySurface* mem = Memory(surface);
    if (!mem) return kDisplayErrGeneric;
    *pixels = mem->bytes.data();
    *pitch = mem->pitch;
    return kDisplayOk;
}

void DisplayDouble::Unlock(DisplaySurface*) { calls.emplace_back("Unlock"); }

uint32_t DisplayDouble::Restore(DisplaySurface* surface) {
    calls.emplace_back(surface && surface->primary ? "RestorePrimary" : "Restore");
    // A chosen failure returns before the flag is cleared, so the surface remains lost.
    if (fail.restore) return fail.restore;
    if (surface) surface->lost = false;
    return kDisplayOk;
}

// Keeps the frame at the source's own size, unpadded and converted to 0x00RRGGBB. The source must
// come from CreateSurface, because its memory is read without a check.
uint32_t DisplayDouble::Copy(DisplaySurface* source) {
    MemorySurface* mem = Memory(source);
    presented_width = source->width;
    presented_height = source->height;
    presented.assign(static_cast<size_t>(source->width) * static_cast<size_t>(source->height), 0);
    for (int32_t y = 0; y < source->height; ++y) {
        // The source is stepped by pitch, the result by width; mixing them would shear the image
        // whenever rows are padded.
        const uint8_t* row = mem->bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(mem->pitch);
        for (int32_t x = 0; x < source->width; ++x)
            presented[static_cast<size_t>(y) * static_cast<size_t>(source->width) + static_cast<size_t>(x)] =
                DisplayReadPixel(row, x, source->bits);
    }
    return kDisplayOk;
}

uint32_t DisplayDouble::Blt(DisplaySurface* primary, const DisplayRect& dest_rect, DisplaySurface* source) {
    calls.emplace_back("Blt");
    // Stored even if the copy then fails. The rectangle is only recorded and does not scale or
    // move the presented image.
    last_blt_rect = dest_rect;
    if (fail.blt) return fail.blt;
    if (primary->lost) return kDisplayErrSurfaceLost;
    return Copy(source);
}

uint32_t DisplayDouble::BltFast(DisplaySurface* primary, DisplaySurface* source) {
    calls.emplace_back("BltFast");
    if (fail.blt_fast) return fail.blt_fast;
    // Only the primary's flag is looked at, so a test provokes a lost copy by marking
    // last_primary.
    if (primary->lost) return kDisplayErrSurfaceLost;
    return Copy(source);
}

void DisplayDouble::ClientGeometry(DisplayRect& client_rect, int32_t& ox, int32_t& oy) {
    client_rect = client;
    ox = origin_x;
    oy = origin_y;
}

bool DisplayDouble::ReadPresented(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    // Empty until the first successful copy; later failures leave the previous frame readable.
    if (presented.empty()) return false;
    pixels = presented;
    width = presented_width;
    height = presented_height;
    return true;
}
