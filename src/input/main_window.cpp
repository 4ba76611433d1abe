// The main window's life: creation with the module's name as title at the video size,
// destruction, and the client rectangle that frames go to and pointers are scaled with.
#include <cstdio>

#include "base/drawing_backend.h"
#include "base/host.h"
#include "base/log.h"
#include "input/window_proc.h"
#include "sys/messages.h"
#include "sys/window.h"

MainWindowGeometry main_window;
MainWindowLife main_window_life;
WindowHooks window_hooks;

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

void DestroyMainWindow() { SysDestroyMainWindow(); }

void UpdateClientRect() {
    if (drawing_backend->query_geometry) drawing_backend->query_geometry(main_window);
}
