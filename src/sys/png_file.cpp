// PNG writing through SDL2_image: an opaque copy converted to 24-bit RGB.
#include "sys/png_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

bool SysSavePng(const char* path, const uint32_t* pixels, int32_t width, int32_t height, std::string& error) {
    if (!path || !pixels || width <= 0 || height <= 0) {
        error = "no picture to write";
        return false;
    }
    // Opaque copy: frame-buffer alpha is whatever the drawing left there.
    std::vector<uint32_t> opaque(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    SDL_Surface* argb =
        SDL_CreateRGBSurfaceWithFormatFrom(opaque.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!argb) {
        error = SDL_GetError();
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(argb, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(argb);
    if (!rgb) {
        error = SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(rgb, path);
    SDL_FreeSurface(rgb);
    if (rc != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}
