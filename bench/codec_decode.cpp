// Decode speed of the image codec module against SDL2_image as the earlier codec used it
// (IMG_Load_RW, conversion to R, G, B, A bytes, copy into one packed buffer), from memory,
// on real files: images shipped by installed Debian packages and by the decoders' Debian
// sources (build-fuzz/src, made by scripts/fuzz), and TGA files written from two of them.
// Files that are absent are skipped. Counters: megapixels and megabytes (input) per second.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "quola/picture_codec.h"

extern "C" PictureCodecInterface* U_GetInterface(void);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        out.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
        std::fclose(f);
    }
    return out;
}

void Quiet(const char*) {}

bool QuolaDecode(const Bytes& file, int& pixels) {
    static PictureCodecInterface* codec = [] {
        PictureCodecInterface* c = U_GetInterface();
        c->SetMessageFunction(Quiet);
        return c;
    }();
    PictureCodecImage image{};
    if (!codec->DecodeMemory(&image, "bench", file.data(), static_cast<int32_t>(file.size()))) return false;
    pixels = image.width * image.height;
    codec->ReleaseImage(&image);
    return true;
}

bool SdlImageDecode(const Bytes& file, const char* type, int& pixels) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    SDL_Surface* source = IMG_LoadTyped_RW(rw, 1, type);
    if (!source) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(source);
    if (!rgba) return false;
    const size_t row = static_cast<size_t>(rgba->w) * 4;
    auto* packed = static_cast<uint8_t*>(std::malloc(row * static_cast<size_t>(rgba->h)));
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(packed + row * static_cast<size_t>(y), static_cast<uint8_t*>(rgba->pixels) + rgba->pitch * y, row);
    pixels = rgba->w * rgba->h;
    std::free(packed);
    SDL_FreeSurface(rgba);
    return true;
}

void Run(benchmark::State& state, const Bytes& file, const std::string& ext, bool quola) {
    int pixels = 0;
    for (auto _ : state) {
        const bool ok = quola ? QuolaDecode(file, pixels) : SdlImageDecode(file, ext.c_str(), pixels);
        if (!ok) {
            state.SkipWithError("decode failed");
            return;
        }
    }
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(file.size()) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// A TGA of the image in path: 32-bit, plain or run-length, rows top to bottom.
Bytes TgaFrom(const std::string& path, bool rle) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);  // B, G, R, A in memory
    SDL_FreeSurface(loaded);
    Bytes b = {0, 0, static_cast<uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0,
               static_cast<uint8_t>(s->w), static_cast<uint8_t>(s->w >> 8), static_cast<uint8_t>(s->h),
               static_cast<uint8_t>(s->h >> 8), 32, 0x28};
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + s->pitch * y;
        for (int x = 0; x < s->w;) {
            if (!rle) {
                b.insert(b.end(), row + x * 4, row + x * 4 + 4);
                ++x;
                continue;
            }
            int n = 1;
            while (x + n < s->w && n < 128 && std::memcmp(row + x * 4, row + (x + n) * 4, 4) == 0) ++n;
            if (n > 1) {
                b.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
                b.insert(b.end(), row + x * 4, row + x * 4 + 4);
            } else {
                int m = 1;
                while (x + m < s->w && m < 128 && std::memcmp(row + (x + m - 1) * 4, row + (x + m) * 4, 4) != 0) ++m;
                b.push_back(static_cast<uint8_t>(m - 1));
                b.insert(b.end(), row + x * 4, row + (x + m) * 4);
                n = m;
            }
            x += n;
        }
    }
    SDL_FreeSurface(s);
    return b;
}

struct Sample {
    std::string name;
    std::string ext;  // SDL2_image's type hint
    Bytes bytes;
};

std::vector<Sample>& Samples() {
    static std::vector<Sample> samples;
    return samples;
}

void AddFile(const std::string& path) {
    if (!std::filesystem::exists(path)) return;
    Bytes bytes = ReadAll(path);
    if (bytes.empty()) return;
    const std::filesystem::path p(path);
    std::string ext = p.extension().string().substr(1);
    Samples().push_back({p.filename().string(), ext, std::move(bytes)});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string src = std::string(QUOLA_SOURCE_DIR) + "/build-fuzz/src/";
    const std::string photo = "/usr/share/doc/libtinyobjloader-dev/images/rungholt.jpg";
    const std::string icon = "/usr/share/icons/Adwaita/512x512/devices/camera-web.png";
    for (const std::string& path :
         {icon, std::string("/usr/share/doc/libtinyobjloader-dev/images/sanmugel.png"), photo,
          src + "libjpeg-turbo-2.1.5/testimages/testorig.jpg", src + "libjpeg-turbo-2.1.5/testimages/nightshot_iso_100.bmp",
          src + "libjpeg-turbo-2.1.5/testimages/vgl_6548_0026a.bmp", src + "giflib-5.2.1/pic/welcome2.gif",
          src + "giflib-5.2.1/pic/fire.gif", src + "libwebp-1.2.4/webp_js/test_webp_js.webp"})
        AddFile(path);
    for (const std::string& from : {photo, icon}) {
        for (bool rle : {false, true}) {
            Bytes tga = TgaFrom(from, rle);
            if (!tga.empty())
                Samples().push_back({std::filesystem::path(from).stem().string() + (rle ? "-rle.tga" : ".tga"), "tga", tga});
        }
    }
    for (const Sample& s : Samples()) {
        benchmark::RegisterBenchmark(("quola/" + s.name).c_str(), [&s](benchmark::State& st) { Run(st, s.bytes, s.ext, true); });
        benchmark::RegisterBenchmark(("sdl2_image/" + s.name).c_str(), [&s](benchmark::State& st) { Run(st, s.bytes, s.ext, false); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
