// PNG writing (the OS layer's) and reading through SDL2_image (golden pictures are read
// through the OS layer's input check, then decoded as PNG only), and the per-channel
// comparison of a captured frame with its golden picture.
#include "runner/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys/fs.h"

#include "sys/png_file.h"

namespace {

// Far above any frame a game shows.
constexpr int64_t kMaxGoldenFileBytes = 256LL << 20;

int32_t ChannelDifference(uint32_t a, uint32_t b, int shift) {
    return std::abs(static_cast<int32_t>((a >> shift) & 0xFFu) - static_cast<int32_t>((b >> shift) & 0xFFu));
}

}  // namespace

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        error = "no picture to write";
        return false;
    }
    return SysSavePng(path.c_str(), image.pixels.data(), image.width, image.height, error);
}

bool LoadPng(const std::string& path, Image& image, std::string& error) {
    // Read through the input check: a FIFO or device among the goldens is refused at once.
    std::vector<unsigned char> bytes;
    if (!SysReadInputFile(path.c_str(), kMaxGoldenFileBytes, bytes, &error)) return false;
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = source ? IMG_LoadTyped_RW(source, 1, "PNG") : nullptr;
    if (!loaded) {
        error = SDL_GetError();
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) {
        error = SDL_GetError();
        return false;
    }
    image.width = argb->w;
    image.height = argb->h;
    image.pixels.assign(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h), 0);
    if (SDL_LockSurface(argb) != 0) {
        error = SDL_GetError();
        SDL_FreeSurface(argb);
        return false;
    }
    for (int32_t y = 0; y < argb->h; ++y)
        std::memcpy(&image.pixels[static_cast<size_t>(y) * static_cast<size_t>(argb->w)],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch,
                    static_cast<size_t>(argb->w) * 4u);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
}

namespace {
// The largest of the red, green and blue differences of two pixels.
int32_t PixelDifference(uint32_t a, uint32_t b) {
    int32_t d = ChannelDifference(a, b, 16);
    const int32_t dg = ChannelDifference(a, b, 8), db = ChannelDifference(a, b, 0);
    if (dg > d) d = dg;
    if (db > d) d = db;
    return d;
}
}  // namespace

Image DifferenceImage(const Image& got, const Image& want, int32_t tolerance) {
    Image out;
    out.width = want.width;
    out.height = want.height;
    out.pixels.resize(want.pixels.size());
    for (size_t i = 0; i < want.pixels.size() && i < got.pixels.size(); ++i) {
        const uint32_t w = want.pixels[i];
        if (PixelDifference(got.pixels[i], w) > tolerance) {
            out.pixels[i] = 0xFFFF0000u;
            continue;
        }
        const uint32_t grey = (((w >> 16) & 0xFF) * 77 + ((w >> 8) & 0xFF) * 150 + (w & 0xFF) * 29) >> 8;
        const uint32_t dim = 32 + grey / 3;
        out.pixels[i] = 0xFF000000u | (dim << 16) | (dim << 8) | dim;
    }
    return out;
}

ImageDiff CompareImages(const Image& got, const Image& want, int32_t tolerance) {
    ImageDiff diff;
    if (got.width != want.width || got.height != want.height) {
        diff.size_differs = true;
        return diff;
    }
    for (int32_t y = 0; y < got.height; ++y) {
        for (int32_t x = 0; x < got.width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(got.width) + static_cast<size_t>(x);
            const uint32_t a = got.pixels[i], b = want.pixels[i];
            const int32_t d = PixelDifference(a, b);
            if (d > diff.max_difference) diff.max_difference = d;
            if (d > tolerance) {
                if (diff.differing == 0) {
                    diff.first_x = x;
                    diff.first_y = y;
                    diff.got = a & 0xFFFFFFu;
                    diff.want = b & 0xFFFFFFu;
                }
                ++diff.differing;
            }
        }
    }
    return diff;
}
