// picture_codec.dll: decodes image files (PNG, JPEG, BMP, TGA, GIF and the other formats
// of SDL2_image) into tightly packed R, G, B, A bytes, and hands them back by pointer.
// Its one export, U_GetInterface, returns the operation table.
#include <SDL.h>
#include <SDL_image.h>

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_checks.h"
#include "picture_codec_internal.h"
#include "quola/picture_codec.h"

namespace {

constexpr size_t kDefaultByteLimit = INT32_MAX;

struct CodecState {
    PictureCodecMessageFn message = nullptr;
    bool initialised = false;
    size_t byte_limit = kDefaultByteLimit;
    SDL_malloc_func real_malloc = nullptr;
    SDL_calloc_func real_calloc = nullptr;
    SDL_realloc_func real_realloc = nullptr;
    SDL_free_func real_free = nullptr;
};
CodecState codec;

// Set while this thread decodes; SDL's allocations are bounded only then.
thread_local bool decoding = false;
thread_local bool refused = false;

void* LimitedMalloc(size_t size) {
    if (decoding && size > codec.byte_limit) {
        refused = true;
        return nullptr;
    }
    return codec.real_malloc(size);
}

void* LimitedCalloc(size_t count, size_t size) {
    if (decoding && size != 0 && (count > codec.byte_limit / size)) {
        refused = true;
        return nullptr;
    }
    return codec.real_calloc(count, size);
}

void* LimitedRealloc(void* block, size_t size) {
    if (decoding && size > codec.byte_limit) {
        refused = true;
        return nullptr;
    }
    return codec.real_realloc(block, size);
}

void Initialise() {
    if (codec.initialised) return;
    codec.initialised = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF | IMG_INIT_WEBP);
    // Image headers declare sizes that SDL_image allocates (and clears) before reading a
    // single row, so a few bytes could claim gigabytes. The wrappers pass everything to
    // SDL's own functions and refuse only oversized blocks during a decode. The module is
    // linked "nodelete", so the wrappers outlive any unloading.
    SDL_GetMemoryFunctions(&codec.real_malloc, &codec.real_calloc, &codec.real_realloc, &codec.real_free);
    SDL_SetMemoryFunctions(LimitedMalloc, LimitedCalloc, LimitedRealloc, codec.real_free);
}

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
    char line[1536];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    size_t length = std::strlen(line);
    if (length == 0 || line[length - 1] != '\n') {  // a cut line still ends as one line
        if (length + 1 >= sizeof line) length = sizeof line - 2;
        line[length] = '\n';
        line[length + 1] = '\0';
    }
    if (codec.message) codec.message(line);
    else std::fputs(line, stderr);
}

void ReportFailure(const char* name, const char* reason) {
    Report("picture_codec: cannot decode '%s': %s\n", name, reason && *reason ? reason : "unknown error");
}

// The file name's extension, the type hint for formats without a magic number (TGA).
const char* Extension(const char* path) {
    if (!path) return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (!dot || dot[1] == '\0') return nullptr;
    if (std::strchr(dot, '/') || std::strchr(dot, '\\')) return nullptr;
    return dot + 1;
}

bool HasAlpha(const SDL_Surface* surface) {
    const SDL_PixelFormat* format = surface->format;
    if (SDL_ISPIXELFORMAT_ALPHA(format->format)) return true;
    if (SDL_HasColorKey(const_cast<SDL_Surface*>(surface))) return true;
    if (const SDL_Palette* palette = format->palette) {
        for (int i = 0; i < palette->ncolors; ++i)
            if (palette->colors[i].a != 255) return true;
    }
    return false;
}

struct DecodeScope {
    DecodeScope() { decoding = true; refused = false; }
    ~DecodeScope() { decoding = false; }
};

// Copies the converted surface into a malloc'ed buffer without gaps between rows.
uint8_t* PackPixels(SDL_Surface* rgba) {
    const size_t row = static_cast<size_t>(rgba->w) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(row * static_cast<size_t>(rgba->h)));
    if (!pixels) return nullptr;
    if (SDL_LockSurface(rgba) != 0) {
        std::free(pixels);
        return nullptr;
    }
    const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels + row * static_cast<size_t>(y), src + static_cast<size_t>(rgba->pitch) * static_cast<size_t>(y), row);
    SDL_UnlockSurface(rgba);
    return pixels;
}

// SDL2_image takes data for TGA, which has no magic number, only when the type hint says
// TGA and no other format recognises it.
bool DecodesAsTga(SDL_RWops* rw, const char* type) {
    if (!type || strcasecmp(type, "tga") != 0) return false;
    using Probe = int (*)(SDL_RWops*);
    static const Probe kProbes[] = {IMG_isAVIF, IMG_isICO, IMG_isCUR, IMG_isBMP, IMG_isGIF, IMG_isJPG,
                                    IMG_isJXL,  IMG_isLBM, IMG_isPCX, IMG_isPNG, IMG_isPNM, IMG_isSVG,
                                    IMG_isQOI,  IMG_isTIF, IMG_isXCF, IMG_isXPM, IMG_isXV,  IMG_isWEBP};
    for (Probe probe : kProbes)
        if (probe(rw)) return false;
    return true;
}

// Decodes a whole file image held in memory into image; one message line on failure.
bool Decode(PictureCodecImage* image, const char* name, const uint8_t* data, size_t size) {
    DecodeScope scope;
    SDL_ClearError();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        ReportFailure(name, SDL_GetError());
        return false;
    }
    const char* type = Extension(name);
    if (!ImageDataComplete(data, size, DecodesAsTga(rw, type))) {
        SDL_RWclose(rw);
        ReportFailure(name, "truncated image data");
        return false;
    }
    SDL_Surface* source = IMG_LoadTyped_RW(rw, 1, type);
    if (!source) {
        ReportFailure(name, refused ? "image too large" : SDL_GetError());
        return false;
    }
    const int width = source->w;
    const int height = source->h;
    if (width <= 0 || height <= 0) {
        SDL_FreeSurface(source);
        ReportFailure(name, "empty image");
        return false;
    }
    if (static_cast<int64_t>(width) * height * 4 > INT32_MAX) {
        SDL_FreeSurface(source);
        ReportFailure(name, "image too large");
        return false;
    }
    const int32_t bpp = source->format->BitsPerPixel;
    const bool alpha = HasAlpha(source);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    SDL_FreeSurface(source);
    if (!rgba) {
        ReportFailure(name, refused ? "image too large" : SDL_GetError());
        return false;
    }
    uint8_t* pixels = PackPixels(rgba);
    SDL_FreeSurface(rgba);
    if (!pixels) {
        ReportFailure(name, "out of memory");
        return false;
    }
    image->reserved0 = 0;
    image->bpp = bpp;
    image->width = width;
    image->height = height;
    image->flags = alpha ? PICTURE_CODEC_HAS_ALPHA : 0;
    image->reserved5 = 0;
    image->pixels = pixels;
    return true;
}

// Reads a whole file; the checks and the decoders then work on memory alone.
bool ReadFile(const char* path, std::vector<uint8_t>& out, const char*& reason) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = false;
    reason = "cannot read the file";
    struct stat info{};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "not a regular file";
    } else if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length == 0) {
            reason = "empty file";
        } else if (length > INT32_MAX) {
            reason = "file too large";
        } else if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            out.resize(static_cast<size_t>(length));
            ok = std::fread(out.data(), 1, out.size(), file) == out.size();
        }
    }
    std::fclose(file);
    return ok;
}

// Entry 1: only the pixel pointer identifies the image; the other words may be stale.
void ReleaseImage(PictureCodecImage* image) {
    if (!image) return;
    std::free(image->pixels);
    image->pixels = nullptr;
}

// Entry 2.
uint8_t DecodeFile(PictureCodecImage* image, const char* path) {
    Initialise();
    const char* name = path ? path : "";
    if (!image || !path || !*path) {
        ReportFailure(name, "no file name");
        return 0;
    }
    std::vector<uint8_t> bytes;
    const char* reason = nullptr;
    if (!ReadFile(path, bytes, reason)) {
        ReportFailure(name, reason);
        return 0;
    }
    return Decode(image, name, bytes.data(), bytes.size()) ? 1 : 0;
}

// Entry 3: the buffer stays the caller's.
uint8_t DecodeMemory(PictureCodecImage* image, const char* path, const void* data, int32_t length) {
    Initialise();
    const char* name = path ? path : "";
    if (!image || !data || length <= 0) {
        ReportFailure(name, "no data");
        return 0;
    }
    return Decode(image, name, static_cast<const uint8_t*>(data), static_cast<size_t>(length)) ? 1 : 0;
}

// Entry 9.
void SetMessageFunction(PictureCodecMessageFn fn) { codec.message = fn; }

PictureCodecInterface MakeTable() {
    PictureCodecInterface table{};
    table.ReleaseImage = ReleaseImage;
    table.DecodeFile = DecodeFile;
    table.DecodeMemory = DecodeMemory;
    table.SetMessageFunction = SetMessageFunction;
    return table;
}
PictureCodecInterface codec_table = MakeTable();

}  // namespace

void PictureCodecSetByteLimit(size_t bytes) { codec.byte_limit = bytes; }

extern "C" QUOLA_EXPORT PictureCodecInterface* U_GetInterface(void) {
    return &codec_table;
}
