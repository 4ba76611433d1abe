// Screenshots: asked for by the key (any back-end), taken after the frame was
// presented, so the picture is what the player saw, console and graphs included.
#include "video/screenshot.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/config.h"
#include "base/log.h"
#include "base/output_folder.h"
#include "input/window_proc.h"
#include "sys/fs.h"
#include "sys/png_file.h"
#include "video/frame_capture.h"

namespace {

// screenshots/ in the run's output folder: the game folder, or the per-user folder when
// the game folder is not writable.
std::string Folder() { return OutputPath("screenshots"); }
constexpr int kMaxNumber = 9999;

// Anything of that name counts as taken, a dangling link included.
bool Exists(const char* path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

void RequestScreenshot() { screenshot_key.requested = 1; }

std::string NextScreenshotName() {
    const std::string folder = Folder();
    char name[32];
    for (int n = 1; n <= kMaxNumber; ++n) {
        std::snprintf(name, sizeof name, "/quo_%.4d.png", n);
        if (!Exists((folder + name).c_str())) return folder + name;
    }
    return {};
}

void TakeRequestedScreenshot() {
    if (!screenshot_key.requested) return;
    screenshot_key.requested = 0;
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    std::string error;
    if (!SysCreateDirectory(Folder().c_str())) {
        Log("ERROR: no screenshot: the folder '%s' cannot be created\n", Folder().c_str());
        return;
    }
    const std::string name = NextScreenshotName();
    if (name.empty()) {
        Log("ERROR: no screenshot: %s already holds quo_0001.png to quo_%.4d.png\n", Folder().c_str(), kMaxNumber);
        return;
    }
    // The game's own frame, or with screenshot_scaled what the window shows.
    const bool read = config.screenshot_scaled ? ReadShownWindow(pixels, w, h, error) : ReadPresentedFrame(pixels, w, h, error);
    if (!read || !SysSavePng(name.c_str(), pixels.data(), w, h, &error)) {
        Log("ERROR: no screenshot written to '%s': %s\n", name.c_str(), error.c_str());
        return;
    }
    Log("> screenshot '%s' (%dx%d)\n", name.c_str(), w, h);
}
