// The main window's life: creation with the module's name as title at the video size,
// destruction, and the client rectangle that frames go to and pointers are scaled with.
#include <cmath>
#include <cstdio>

#include "base/config.h"
#include "base/drawing_backend.h"
#include "base/host.h"
#include "base/log.h"
#include "input/window_proc.h"
#include "sys/messages.h"
#include "sys/window.h"

MainWindowGeometry main_window;
MainWindowLife main_window_life;
MainWindowOpening main_window_opening;
WindowHooks window_hooks;

namespace {

// The window's first client size: quola-run's exact size, else quola.ini's window_scale
// against the desktop, with the line that says what was chosen.
void FirstSize(const MainWindowDesktop& desktop, int32_t& width, int32_t& height, bool& maximise) {
    const int32_t fw = host.params.width, fh = host.params.height;
    MainWindowOpening& o = main_window_opening;
    // Deliberate: docs/deliberate-behaviours.md#window-size-kept
    const bool same_game = o.kept_width > 0 && o.kept_height > 0 && o.kept_game_width == fw && o.kept_game_height == fh;
    const bool fits = desktop.usable_w <= 0 || (o.kept_width + desktop.border_w <= desktop.usable_w &&
                                                o.kept_height + desktop.border_h <= desktop.usable_h);
    const int32_t kept_width = o.kept_width, kept_height = o.kept_height;
    const bool kept_maximised = o.kept_maximised;
    o.kept_width = o.kept_height = 0;
    o.kept_maximised = false;
    if (same_game && kept_maximised) {
        maximise = true;  // opens as below, then maximised again
        Log("> window maximised again after the video restart (the game is %dx%d)\n", fw, fh);
    } else if (same_game && fits) {
        width = kept_width;
        height = kept_height;
        Log("> window %dx%d (its size before the video restart; the game is %dx%d)\n", width, height, fw, fh);
        return;
    }
    if (main_window_opening.width > 0 && main_window_opening.height > 0) {
        width = main_window_opening.width;
        height = main_window_opening.height;
        Log("> window %dx%d (asked for by the driver; the game is %dx%d)\n", width, height, fw, fh);
        return;
    }
    WindowScaleRequest request;
    request.window_scale = config.window_scale;
    request.frame_w = fw;
    request.frame_h = fh;
    request.usable_w = desktop.usable_w;
    request.usable_h = desktop.usable_h;
    request.border_w = desktop.border_w;
    request.border_h = desktop.border_h;
    const WindowScaleChoice choice = ChooseWindowScale(request);
    width = fw * choice.multiple;
    height = fh * choice.multiple;
    if (choice.request_refused)
        Log("> window_scale %d: %dx%d does not fit the usable desktop %dx%d; the automatic choice is taken\n",
            config.window_scale, fw * config.window_scale, fh * config.window_scale, desktop.usable_w,
            desktop.usable_h);
    const char* why = config.window_scale == 1 ? "window_scale 1"
                      : config.window_scale >= 2 && !choice.request_refused ? "window_scale"
                                                                            : "automatic, within 85 % of it";
    Log("> window %dx%d: %dx the game's %dx%d (usable desktop %dx%d, %s)\n", width, height, choice.multiple, fw, fh,
        desktop.usable_w, desktop.usable_h, why);
}

}  // namespace

bool CreateMainWindow() {
    SysSetWindowProc(MainWindowProc);
    MainWindowSettings settings;
    settings.title = host.prog ? host.prog->name : "";
    settings.width = host.params.width;
    settings.height = host.params.height;
    // Full screen: a window of the mode; the display mode switch (or the scaled
    // full-screen window) is made by the back-end once its mode is chosen.
    settings.fullscreen = false;
    settings.opengl = host.params.gl_active != 0;
    // Deliberate: docs/deliberate-behaviours.md#window-scaled
    // A window can be resized and maximised; the frame is scaled into it.
    settings.resizable = host.params.windowed != 0;
    if (host.params.windowed) settings.first_size = FirstSize;
    SysSetFrameScaleMode(config.scale_mode == 1 ? ScaleMode::kFit : ScaleMode::kInteger);
    if (!SysCreateMainWindow(settings)) {
        Log("<= [FAIL] CreateWindowEx failed.\n");
        return false;
    }
    if (!host.params.windowed) {
        main_window.client_rect = ClientRect{0, 0, host.params.width, host.params.height};
        main_window.origin_x = main_window.origin_y = 0;
    }
    return true;
}

void DestroyMainWindow() {
    // A window replaced by a video restart leaves its size (the player may have resized it).
    if (SysHasMainWindow() && host.params.windowed && main_window_life.replacing) {
        MainWindowOpening& o = main_window_opening;
        SysMainWindowDrawableSize(o.kept_width, o.kept_height);
        o.kept_maximised = SysMainWindowMaximised();
        o.kept_game_width = host.params.width;
        o.kept_game_height = host.params.height;
    }
    SysDestroyMainWindow();
}

namespace {

double ScreenOf(double game, int32_t area_start, int32_t area_extent, int32_t video_extent) {
    if (area_extent <= 0 || video_extent <= 0 || area_extent == video_extent) return area_start + game;
    const double scale = static_cast<double>(area_extent) / video_extent;
    const double middle = scale > 1.0 && game == std::floor(game) ? 0.5 : 0.0;
    return area_start + std::floor((game + middle) * scale);
}

}  // namespace

void GameToScreen(double game_x, double game_y, double& screen_x, double& screen_y) {
    const ClientRect& r = main_window.client_rect;
    screen_x = ScreenOf(game_x, r.left, r.right - r.left, host.params.width);
    screen_y = ScreenOf(game_y, r.top, r.bottom - r.top, host.params.height);
}

void UpdateClientRect() {
    if (drawing_backend->query_geometry) drawing_backend->query_geometry(main_window);
}
