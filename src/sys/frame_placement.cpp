// The frame's place in an area for both scale modes, the window's first size and the
// pointer mapping between area and game pixels.
#include "sys/frame_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

FramePlace PlaceFrame(ScaleMode mode, int32_t frame_w, int32_t frame_h, int32_t area_w, int32_t area_h) {
    FramePlace place;
    place.width = frame_w;
    place.height = frame_h;
    place.multiple = 1;
    if (frame_w <= 0 || frame_h <= 0 || area_w <= 0 || area_h <= 0) return place;
    if (mode == ScaleMode::kInteger) {
        int32_t n = std::min(area_w / frame_w, area_h / frame_h);
        if (n < 1) n = 1;  // never below 1x: a smaller area shows the middle of the frame
        place.multiple = n;
        place.width = static_cast<int32_t>(int64_t{frame_w} * n);
        place.height = static_cast<int32_t>(int64_t{frame_h} * n);
    } else {
        place.multiple = 0;
        if (int64_t{area_w} * frame_h > int64_t{area_h} * frame_w) {
            place.height = area_h;  // bars left and right
            place.width = static_cast<int32_t>(int64_t{area_h} * frame_w / frame_h);
        } else {
            place.width = area_w;  // bars above and below
            place.height = static_cast<int32_t>(int64_t{area_w} * frame_h / frame_w);
        }
        if (place.width < 1) place.width = 1;
        if (place.height < 1) place.height = 1;
    }
    // Centred; a negative remainder halves towards the lower value, so an odd overhang
    // puts its extra pixel on the right or at the bottom.
    place.x = static_cast<int32_t>(std::floor((static_cast<double>(area_w) - place.width) / 2.0));
    place.y = static_cast<int32_t>(std::floor((static_cast<double>(area_h) - place.height) / 2.0));
    return place;
}

namespace {

bool OuterFits(int32_t n, const WindowScaleRequest& r, double share) {
    const double w = static_cast<double>(r.frame_w) * n + r.border_w;
    const double h = static_cast<double>(r.frame_h) * n + r.border_h;
    return w <= share * r.usable_w && h <= share * r.usable_h;
}

}  // namespace

WindowScaleChoice ChooseWindowScale(const WindowScaleRequest& r) {
    WindowScaleChoice choice;
    if (r.window_scale == 1 || r.frame_w <= 0 || r.frame_h <= 0) return choice;
    const bool area_known = r.usable_w > 0 && r.usable_h > 0;
    if (r.window_scale >= 2) {
        // Without a known area a request is taken as it is.
        if (!area_known || OuterFits(r.window_scale, r, 1.0)) {
            choice.multiple = r.window_scale;
            return choice;
        }
        choice.request_refused = true;
    }
    if (!area_known) return choice;
    constexpr double kAutomaticShare = 0.85;
    int32_t n = 1;
    while (n < 64 && OuterFits(n + 1, r, kAutomaticShare)) ++n;
    choice.multiple = n;
    return choice;
}

void AreaToGame(const FramePlace& place, int32_t frame_w, int32_t frame_h, double area_x, double area_y, double& game_x,
                double& game_y) {
    const double sx = place.width > 0 && frame_w > 0 ? static_cast<double>(frame_w) / place.width : 1.0;
    const double sy = place.height > 0 && frame_h > 0 ? static_cast<double>(frame_h) / place.height : 1.0;
    game_x = (area_x - place.x) * sx;
    game_y = (area_y - place.y) * sy;
}

void GameToArea(const FramePlace& place, int32_t frame_w, int32_t frame_h, double game_x, double game_y, double& area_x,
                double& area_y) {
    const double sx = place.width > 0 && frame_w > 0 ? static_cast<double>(place.width) / frame_w : 1.0;
    const double sy = place.height > 0 && frame_h > 0 ? static_cast<double>(place.height) / frame_h : 1.0;
    // A whole game pixel goes to the middle of its block, so that mapping it back gives it again.
    const double cx = game_x == std::floor(game_x) ? 0.5 : 0.0;
    const double cy = game_y == std::floor(game_y) ? 0.5 : 0.0;
    area_x = place.x + (game_x + cx) * sx;
    area_y = place.y + (game_y + cy) * sy;
}

int32_t GamePixel(double v) {
    if (!(v == v)) return 0;
    const double f = std::floor(v);
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(f);
}
