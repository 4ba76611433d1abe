// The pieces the video tests stand in for (the software services installer, the codec
// binding), and the shared fixtures.
#include "video_test_support.h"
#include "support/log_since.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/cache_area.h"
#include "base/codec_binding.h"
#include "base/config.h"
#include "base/host.h"
#include "base/log.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_backend.h"
#include "input/input.h"
#include "input/window_proc.h"
#include "video/software_services.h"
#include "video/video_services.h"
#include "video/video_state.h"

// No codec in these tests: every image load fails as for a missing file.
PictureCodecInterface* picture_codec = nullptr;
// Supplies the functions and globals the video code needs from the rest of the engine, and the
// state shared by the video tests. ResetAll builds a fresh engine around one module record whose
// callbacks append to lists in the global module. StartVideo reaches InstallSoftwareServices,
// which fills core_interface with the real drawing functions. The log is read from the position
// noted at the last reset.
void ReleaseCodecPixels(void*) {}

namespace {
// The table entry takes a format and arguments, while DrawTextString takes finished text. Results
// longer than 1023 characters are cut.
int32_t TestDrawText(Font* font, int32_t x, int32_t y, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return DrawTextString(font, x, y, text);
}
int32_t TestMeasureText(Font* font, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return MeasureTextString(font, text);
}
}  // namespace

// In place of video/software_services.cpp: a count, and only the software drawing entries
// the video code reaches through the table.
void InstallSoftwareServices() {
    // Counted so that a test can check how often a start installed the table; ResetAll sets it
    // back to 0.
    ++videotest::install_software_calls;
    CoreInterface& t = core_interface;
    t.ReInitVideo = ReInitVideo;
    t.FillRect = FillRect;
    t.SetBlendMode = SetBlendMode;
    t.SetAlpha = SetAlpha;
    t.SetColor = SetColor;
    t.SetTextLayout = SetTextLayout;
    t.DrawText = TestDrawText;
    t.MeasureText = TestMeasureText;
}

namespace videotest {

ModuleDouble module;
int install_software_calls = 0;

namespace {
// The record holds plain function pointers without a context, so the callbacks can only reach
// their lists through the global.
int32_t RecordEvent(ProgEvent e) {
    module.events.push_back(e);
    return 0;
}
void RecordFrame(float seconds) { module.frames.push_back(seconds); }
int ring_start = 0;
}  // namespace

void ResetAll(int32_t width, int32_t height, bool windowed) {
    ResetVideoState();
    if (gfx.frame_buffer && gfx.frame_buffer->pixels) std::free(gfx.frame_buffer->pixels);
    std::memset(static_cast<void*>(&cache_area), 0, sizeof cache_area);
    ResetGfxState();
    host = HostState{};
    core_interface = CoreInterface{};
    core_interface.version = QUOLA_CORE_VERSION;
    config = Config{};
    config.window_scale = 1;  // windows at the game's size; the scaled cases set their own
    std::memset(input_state, 0, sizeof input_state);
    std::memset(input_value, 0, sizeof input_value);
    ResetWindowState();
    window_hooks = WindowHooks{};
    opengl_backend = DrawingBackend{};  // OpenGL counts as absent
    ResetDrawingBackend();
    install_software_calls = 0;
    module = ModuleDouble{};
    std::snprintf(module.record.name, sizeof module.record.name, "%s", "video test");
    module.record.params.width = width;
    module.record.params.height = height;
    module.record.params.bpp = 32;
    module.record.params.windowed = windowed ? 1 : 0;
    module.record.Event = RecordEvent;
    module.record.Frame = RecordFrame;
    host.prog = &module.record;
    host.params = module.record.params;
    AllocateConsoleRing();
    ring_start = ConsoleCurrentLine();
}

std::vector<std::string> LogLines() { return LogSince(ring_start).Lines(); }
bool Logged(const std::string& line) { return LogSince(ring_start).Has(line); }

}  // namespace videotest
