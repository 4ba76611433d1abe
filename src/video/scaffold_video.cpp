// SCAFFOLD until the window and video back-end land: StartVideo opens the main
// window (the module's name as title) and keeps the software services; frames are
// not presented, the console is not drawn, ReInitVideo refuses.
#include "video/video_services.h"

#include "core/host.h"
#include "core/log.h"
#include "platform/window_proc.h"
#include "sys/clock.h"
#include "sys/messages.h"
#include "sys/window.h"

namespace {
struct VideoState {
    float frames_per_second = 0.0f;
    uint32_t fps_start = 0;
    int fps_frames = 0;
};
VideoState video;
}  // namespace

extern "C" float GetFps(void) { return video.frames_per_second; }
extern "C" uint8_t ReInitVideo(void) { return 0; }

bool StartVideo() {
    if (!SysVideoInit()) return false;
    SysSetWindowProc(MainWindowProc);
    WindowSpec spec;
    spec.title = host.prog ? host.prog->name : "";
    spec.width = host.params.width > 0 ? host.params.width : 640;
    spec.height = host.params.height > 0 ? host.params.height : 480;
    spec.fullscreen = !host.params.windowed;
    if (!SysCreateMainWindow(spec)) return false;
    host.params.gl_active = 0;
    if (host.prog) host.prog->params.gl_active = 0;
    video.fps_start = SysMilliseconds();
    return true;
}

void ShutdownVideo() {
    SysDestroyMainWindow();
    SysVideoQuit();
}

void RunFrame(uint32_t elapsed_ms) {
    // More than a second counts as a tenth of a second.
    float seconds = elapsed_ms > 1000 ? 0.1f : static_cast<float>(elapsed_ms) * 0.001f;
    host.prog->Frame(seconds);
    ++video.fps_frames;
    uint32_t now = SysMilliseconds();
    if (now - video.fps_start >= 1000) {
        video.frames_per_second = static_cast<float>(video.fps_frames) * 1000.0f / static_cast<float>(now - video.fps_start);
        video.fps_frames = 0;
        video.fps_start = now;
    }
}
