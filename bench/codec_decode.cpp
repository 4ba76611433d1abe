// Decode speed of the image codec module against SDL2_image as the earlier codec used it
// (IMG_Load_RW, conversion to R, G, B, A bytes, copy into one packed buffer), from memory,
// on real files: images shipped by installed Debian packages and by the decoders' Debian
// sources (build-fuzz/src, made by scripts/fuzz), and TGA files written from two of them.
// Files that are absent are skipped. Beside both, the decoding library itself (libspng,
// libjpeg-turbo, libwebp, giflib) called directly on the same bytes to packed R, G, B, A
// (library/...): the codec's own cost over its library. Counters: megapixels and
// megabytes (input) per second.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <spng.h>
#include <webp/decode.h>

#include "quola/picture_codec.h"

// Every decoder here has the same shape: it takes a whole file held in memory, decodes it,
// discards the result and reports only success and the pixel count, so allocation and release
// count towards the measured time. main first fills the list returned by Samples(), from files on
// disk and from TGA data built by TgaFrom, then registers up to three benchmarks per sample, and
// only then runs them. Run is the shared timing loop, choosing the decoder by enum value and, for
// the direct library case, by file extension. The registered lambdas hold references into the
// sample list, so it must not grow or shrink once registration has begun.
extern "C" PictureCodecInterface* U_GetInterface(void);

namespace {

using Bytes = std::vector<uint8_t>;

// Sizes the buffer by seeking to the end of the file, then reads it in one call. A file that
// cannot be opened and a short read both give an empty vector, which AddFile takes as a reason to
// skip the file.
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
    // Initialised on the first call only, so fetching the interface and silencing its messages is
    // not repeated in later iterations.
    static PictureCodecInterface* codec = [] {
        PictureCodecInterface* c = U_GetInterface();
        c->SetMessageFunction(Quiet);
        return c;
    }();
    PictureCodecImage image{};
    if (!codec->DecodeMemory(&image, "bench", file.data(), static_cast<int32_t>(file.size()))) return false;
    pixels = image.width * image.height;
    // The image is released in every iteration; otherwise the memory in use would grow with the
    // iteration count.
    codec->ReleaseImage(&image);
    return true;
}

bool SdlImageDecode(const Bytes& file, const char* type, int& pixels) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    // The 1 hands the stream to SDL2_image, which closes it on failure too, so rw is not freed
    // here. The type hint matters for TGA, which has no signature at the start by which to
    // recognise it.
    SDL_Surface* source = IMG_LoadTyped_RW(rw, 1, type);
    if (!source) return false;
    // The format is named from the high byte of a 32-bit pixel down, so on a little-endian machine
    // the bytes lie in memory as R, G, B, A.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(source);
    if (!rgba) return false;
    const size_t row = static_cast<size_t>(rgba->w) * 4;
    auto* packed = static_cast<uint8_t*>(std::malloc(row * static_cast<size_t>(rgba->h)));
    // Copied row by row because a surface's pitch may be larger than width * 4, while the packed
    // buffer has no gaps between rows.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(packed + row * static_cast<size_t>(y), static_cast<uint8_t*>(rgba->pixels) + rgba->pitch * y, row);
    pixels = rgba->w * rgba->h;
    std::free(packed);
    SDL_FreeSurface(rgba);
    return true;
}

// ---- the decoding libraries called directly: the same bytes to packed R, G, B, A ----

bool SpngDecode(const Bytes& file, int& pixels) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) return false;
    spng_set_png_buffer(ctx, file.data(), file.size());
    size_t length = 0;
    spng_ihdr ihdr{};
    // The header supplies the dimensions and the second call the exact output size for 8-bit RGBA;
    // both are needed before the buffer can be allocated.
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &length) == 0;
    if (ok) {
        auto* out = static_cast<uint8_t*>(std::malloc(length));
        // SPNG_DECODE_TRNS applies the file's tRNS chunk, so transparency stored outside the
        // pixels also reaches the alpha bytes.
        ok = out != nullptr && spng_decode_image(ctx, out, length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
        std::free(out);
        pixels = static_cast<int>(ihdr.width * ihdr.height);
    }
    spng_ctx_free(ctx);
    return ok;
}

bool JpegDecode(const Bytes& file, int& pixels) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);  // the bench's files are sound: errors end the process
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Must stand between jpeg_read_header, which sets a default output colour space, and
    // jpeg_start_decompress, which fixes it. This libjpeg-turbo extension makes the library write
    // four bytes per pixel, as row_bytes expects.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t row_bytes = static_cast<size_t>(cinfo.output_width) * 4;
    auto* out = static_cast<uint8_t*>(std::malloc(row_bytes * cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        // output_scanline is advanced by jpeg_read_scanlines, so it serves both as the loop's
        // counter and as the index of the next row to write.
        JSAMPROW row = out + row_bytes * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    }
    const bool ok = cinfo.output_scanline == cinfo.output_height;
    pixels = static_cast<int>(cinfo.output_width * cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(out);
    return ok;
}

bool WebpDecode(const Bytes& file, int& pixels) {
    int w = 0, h = 0;
    uint8_t* out = WebPDecodeRGBA(file.data(), file.size(), &w, &h);
    if (out == nullptr) return false;
    pixels = w * h;
    WebPFree(out);
    return true;
}

// Read position over a file in memory. It only points at the bytes, so they must outlive the GIF
// handle that reads through it.
struct GifSource {
    const Bytes* file;
    size_t at;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    // Clamped to the bytes that remain: with 10 left and 256 requested, 10 are copied and
    // returned, and the next call returns 0, which giflib sees as the end of the data.
    const size_t k = std::min(static_cast<size_t>(n), src->file->size() - src->at);
    std::memcpy(out, src->file->data() + src->at, k);
    src->at += k;
    return static_cast<int>(k);
}

// The whole file read (DGifSlurp), the first frame's palette indices expanded over a
// clear canvas of the screen's size.
bool GifDecode(const Bytes& file, int& pixels) {
    GifSource src{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &error);
    if (gif == nullptr) return false;
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's own colour map takes precedence over the screen's; map stays null when the
        // file has neither.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const int w = gif->SWidth, h = gif->SHeight;
        // calloc leaves every pixel at 0, 0, 0, 0, so whatever the first frame does not cover
        // stays transparent.
        auto* out = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w) * h, 4));
        const GifImageDesc& d = frame.ImageDesc;
        // Both loops also stop at the canvas edge, because a frame's offset plus its size may
        // reach beyond the screen.
        for (int y = 0; y < d.Height && y + d.Top < h; ++y)
            for (int x = 0; x < d.Width && x + d.Left < w; ++x) {
                const GifByteType i = frame.RasterBits[y * d.Width + x];
                // An index without a colour in the map leaves its pixel clear instead of reading
                // past the table.
                if (map == nullptr || i >= map->ColorCount) continue;
                // On a canvas 100 wide, the first pixel of a frame at Left 3, Top 2 lands at (2 *
                // 100 + 3) * 4 = byte 812.
                uint8_t* p = out + (static_cast<size_t>(y + d.Top) * w + x + d.Left) * 4;
                p[0] = map->Colors[i].Red;
                p[1] = map->Colors[i].Green;
                p[2] = map->Colors[i].Blue;
                p[3] = 255;
            }
        pixels = w * h;
        std::free(out);
    }
    // Also frees the saved frames and colour maps, so it has to come after the expansion that
    // reads them.
    DGifCloseFile(gif, &error);
    return ok;
}

// The library that decodes a file of this extension, or null (BMP and TGA have the
// codec's own readers).
bool (*LibraryFor(const std::string& ext))(const Bytes&, int&) {
    if (ext == "png") return SpngDecode;
    if (ext == "jpg") return JpegDecode;
    if (ext == "webp") return WebpDecode;
    if (ext == "gif") return GifDecode;
    return nullptr;
}

enum class Decoder { kQuola, kSdlImage, kLibrary };

// The kLibrary case calls the result of LibraryFor unchecked; main registers it only for
// extensions where that is not null.
void Run(benchmark::State& state, const Bytes& file, const std::string& ext, Decoder decoder) {
    int pixels = 0;
    for (auto _ : state) {
        const bool ok = decoder == Decoder::kQuola      ? QuolaDecode(file, pixels)
                        : decoder == Decoder::kSdlImage ? SdlImageDecode(file, ext.c_str(), pixels)
                                                        : LibraryFor(ext)(file, pixels);
        if (!ok) {
            state.SkipWithError("decode failed");
            return;
        }
    }
    // The value given is the work of one iteration; the flag multiplies it by the iteration count
    // and divides by the time. A 512 x 512 image adds 0.262 megapixels per iteration.
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(pixels) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(file.size()) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// A TGA of the image in path: 32-bit, plain or run-length, rows top to bottom.
Bytes TgaFrom(const std::string& path, bool rle) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);  // B, G, R, A in memory
    SDL_FreeSurface(loaded);
    // The 18-byte TGA header: type 2 is plain true colour and 10 its run-length form, width and
    // height are little-endian 16-bit, then 32 bits per pixel. In 0x28 the low bits give 8 alpha
    // bits and 0x20 puts the first row at the top.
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
            // Counts equal pixels from x on. A packet holds at most 128 pixels, since its length
            // is stored less one in seven bits, and the check against the width keeps packets from
            // crossing rows.
            int n = 1;
            while (x + n < s->w && n < 128 && std::memcmp(row + x * 4, row + (x + n) * 4, 4) == 0) ++n;
            if (n > 1) {
                // The top bit marks a run packet: 5 equal pixels give 0x84 followed by that pixel
                // once.
                b.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
                b.insert(b.end(), row + x * 4, row + x * 4 + 4);
            } else {
                // A raw packet grows while neighbours differ, so it also takes the first pixel of
                // the run that stops it: A B C C C becomes a raw packet of A B C, then a run of
                // two C.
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

// The function-local static is built on first use and lives until the program exits, so the
// benchmark lambdas can refer to its elements.
std::vector<Sample>& Samples() {
    static std::vector<Sample> samples;
    return samples;
}

void AddFile(const std::string& path) {
    if (!std::filesystem::exists(path)) return;
    Bytes bytes = ReadAll(path);
    if (bytes.empty()) return;
    const std::filesystem::path p(path);
    // Drops the leading dot, giving the form that both LibraryFor and the SDL2_image hint expect.
    // The comparison is case-sensitive, and only "jpg" selects the JPEG library.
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
    // Gives up to four TGA samples, a plain and a run-length one from each picture; a source that
    // does not load yields empty bytes and is left out.
    for (const std::string& from : {photo, icon}) {
        for (bool rle : {false, true}) {
            Bytes tga = TgaFrom(from, rle);
            if (!tga.empty())
                Samples().push_back({std::filesystem::path(from).stem().string() + (rle ? "-rle.tga" : ".tga"), "tga", tga});
        }
    }
    // Iterates by reference, because the lambdas capture s and run only later: a copy local to the
    // loop would be gone by then.
    for (const Sample& s : Samples()) {
        benchmark::RegisterBenchmark(("quola/" + s.name).c_str(),
                                     [&s](benchmark::State& st) { Run(st, s.bytes, s.ext, Decoder::kQuola); });
        benchmark::RegisterBenchmark(("sdl2_image/" + s.name).c_str(),
                                     [&s](benchmark::State& st) { Run(st, s.bytes, s.ext, Decoder::kSdlImage); });
        if (LibraryFor(s.ext) != nullptr)
            benchmark::RegisterBenchmark(("library/" + s.name).c_str(),
                                         [&s](benchmark::State& st) { Run(st, s.bytes, s.ext, Decoder::kLibrary); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
