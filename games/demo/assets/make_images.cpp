// Draws the demo's pictures by code and saves them as PNG: a soft ball with alpha,
// an opaque floor tile, a glow for additive blending, an eight-frame spinner and the
// texture of the 3D gem.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Computes each picture pixel by pixel from a formula and writes it out as a PNG. Each picture
// function makes a Canvas, fills every pixel through Set, then returns the result of Save, which
// main chains into the exit code. A Canvas owns its surface and frees it on destruction, so a copy
// would free the same surface twice.
struct Canvas {
    SDL_Surface* surface;
    explicit Canvas(int w, int h) : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)) {}
    ~Canvas() { SDL_FreeSurface(surface); }
    // Does no bounds check, and a value outside 0..255 wraps when cast to a byte, so callers clamp
    // or stay in range.
    void Set(int x, int y, int r, int g, int b, int a) {
        // Rows are stepped by pitch because SDL may pad them beyond w * 4 bytes.
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        uint8_t* p = row + x * 4;
        p[0] = static_cast<uint8_t>(r); p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b); p[3] = static_cast<uint8_t>(a);
    }
    bool Save(const std::string& path) const {
        if (IMG_SavePNG(surface, path.c_str()) != 0) {
            std::fprintf(stderr, "make_images: cannot write %s: %s\n", path.c_str(), IMG_GetError());
            return false;
        }
        return true;
    }
};

int Clamp(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

bool Ball(const std::string& dir) {
    Canvas c(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            double dx = x - 23.5, dy = y - 23.5, d = std::sqrt(dx * dx + dy * dy) / 23.5;
            double light = 1.0 - std::hypot(x - 16.0, y - 14.0) / 40.0;
            // Alpha stays at 255 until d reaches 5/6, about 19.6 pixels from the centre, then
            // falls to 0 at the rim, giving a smooth edge.
            int a = d >= 1.0 ? 0 : Clamp((1.0 - d) * 6.0 * 255.0);
            c.Set(x, y, Clamp(80 + 175 * light), Clamp(40 + 120 * light), Clamp(200 * light), a);
        }
    return c.Save(dir + "/ball.png");
}

bool Tile(const std::string& dir) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            int grain = (x * 7 + y * 13) % 9;
            // The highest value is 46 + 8 = 54, or 72 for blue, so no clamp is needed.
            int v = (dark ? 34 : 46) + grain;
            c.Set(x, y, v, v, v + 18, 255);
        }
    return c.Save(dir + "/tile.png");
}

bool Glow(const std::string& dir) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            // The squared falloff dims quickly: at d = 0.5, f is 0.25 and red and alpha are both
            // 63.
            double f = d >= 1.0 ? 0.0 : (1.0 - d) * (1.0 - d);
            c.Set(x, y, Clamp(255 * f), Clamp(180 * f), Clamp(60 * f), Clamp(255 * f));
        }
    return c.Save(dir + "/glow.png");
}

bool Spinner(const std::string& dir) {
    for (int frame = 0; frame < 8; ++frame) {
        Canvas c(32, 32);
        // Eight steps cover half a turn; the bar looks the same after 180 degrees, so its shape
        // loops without a jump.
        double angle = frame * M_PI / 8.0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double dx = x - 15.5, dy = y - 15.5;
                double along = dx * std::cos(angle) + dy * std::sin(angle);
                double across = -dx * std::sin(angle) + dy * std::cos(angle);
                bool bar = std::fabs(across) < 3.0 && std::fabs(along) < 14.0;
                c.Set(x, y, 90 + frame * 20, 220, 255 - frame * 20, bar ? 255 : 0);
            }
        char name[64];
        // Zero padding keeps the names in frame order; frame 3 gives /spin0003.png.
        std::snprintf(name, sizeof name, "/spin%.4d.png", frame);
        if (!c.Save(dir + name)) return false;
    }
    return true;
}

bool Gem(const std::string& dir) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool band = ((x + y) / 8) % 2 == 0;
            double shade = 0.6 + 0.4 * y / 63.0;
            c.Set(x, y, Clamp((band ? 60 : 120) * shade), Clamp((band ? 200 : 240) * shade), Clamp(255 * shade), 255);
        }
    return c.Save(dir + "/gem.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_images GFX-DIR ANIM-DIR MODEL-DIR\n");
        return 2;
    }
    // The first failure skips the remaining pictures, but files already written stay.
    bool ok = Ball(argv[1]) && Tile(argv[1]) && Glow(argv[1]) && Spinner(argv[2]) && Gem(argv[3]);
    return ok ? 0 : 1;
}
