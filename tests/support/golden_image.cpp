// Golden image comparison on SDL2_image's PNG reader and writer.
#include "support/golden_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads and writes PNG files as ARGB words and judges a rendered frame against a stored one.
// CompareWithGolden either writes the frame out or loads the golden image, checks its size, and
// counts the pixels whose worst channel exceeds the tolerance. An empty result means success;
// otherwise the text tells the failure and, for differing pixels, the first one. Reading converts
// the loaded surface to ARGB8888 and copies it row by row, because a surface's pitch may exceed
// width * 4.
bool ReadPngPixels(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return false;
    width = s->w;
    height = s->h;
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                    static_cast<size_t>(width) * 4u);
    SDL_FreeSurface(s);
    return true;
}

bool WritePngPixels(const std::string& path, const uint32_t* pixels, int width, int height) {
    // The surface borrows the caller's pixels rather than copying them. The const_cast only
    // satisfies SDL's signature: saving reads the pixels, and freeing the surface leaves them
    // alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

namespace {

// Gives the largest difference of any one channel, not a sum. 0xFF102030 against 0x00102233 gives
// 3 with colour_only, from the blue byte, and 255 without it, from alpha.
int ChannelDifference(uint32_t a, uint32_t b, bool colour_only) {
    int most = 0;
    for (int shift = 0; shift < (colour_only ? 24 : 32); shift += 8) {
        const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        if (d > most) most = d;
    }
    return most;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

std::string CompareWithGolden(const std::string& path, const uint32_t* pixels, int width, int height,
                              const GoldenOptions& options) {
    const char* regenerate = std::getenv("QUOLA_REGENERATE_GOLDEN");
    if (regenerate && std::string(regenerate) == "1") {
        std::vector<uint32_t> written(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        // Alpha is not compared in this mode, so the stored picture is made opaque.
        if (options.colour_only)
            for (uint32_t& p : written) p |= 0xFF000000u;
        return WritePngPixels(path, written.data(), width, height) ? "" : "cannot write golden image " + path;
    }
    std::vector<uint32_t> golden;
    int gw = 0, gh = 0;
    if (!ReadPngPixels(path, golden, gw, gh))
        return "missing golden image " + path + " (QUOLA_REGENERATE_GOLDEN=1 makes it)";
    // Must come before the loop, which uses one index for both images.
    if (gw != width || gh != height)
        return path + " is " + std::to_string(gw) + "x" + std::to_string(gh) + ", the frame " + std::to_string(width) +
               "x" + std::to_string(height);
    int beyond = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (ChannelDifference(golden[i], pixels[i], options.colour_only) <= options.tolerance) continue;
            if (beyond++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") expected " + Hex(golden[i]) + ", got " +
                        Hex(pixels[i]);
        }
    // Rounded down: a stray of 0.001 on a 640x480 frame is 307.2, so 307 pixels may differ and 308
    // fail. The default of 0 allows none.
    const int allowed = static_cast<int>(options.stray * width * height);
    if (beyond <= allowed) return "";
    return std::to_string(beyond) + " pixels differ from " + path + " beyond " + std::to_string(options.tolerance) +
           " per channel; first at " + first;
}
