// Writes the codec fuzz target's seed images into a directory: small PNG (RGB, RGBA,
// paletted), JPEG (baseline, progressive), BMP (24-bit, paletted, run-length, 32-bit with
// alpha), TGA (plain, run-length, colour-mapped, grey), GIF (plain, interlaced) and WebP
// (lossy, lossless with alpha) files, and truncated copies.
#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector, the same result as an empty file, so callers
// can't tell the two apart.
Bytes ReadAll(const std::string& path) {
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, not a byte: the byte 0xFF must stay distinct from EOF, or reading would stop at
        // the first 0xFF in an image.
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return out;
}

// Replaces an existing file. When the path can't be opened, nothing is written and nothing is
// reported; the directory must already exist.
void WriteAll(const std::string& path, const Bytes& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Needs a 32-bit format, since pixels are stored as Uint32. The casts to Uint8 wrap: at x = 8 red
// is 256 and starts again at 0, so images wider than 8 repeat the ramp.
SDL_Surface* Gradient(Uint32 format, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32 pixel = SDL_MapRGBA(s->format, static_cast<Uint8>(x * 32), static_cast<Uint8>(y * 32),
                                       static_cast<Uint8>((x + y) * 16), static_cast<Uint8>(255 - x * 20));
            // The pitch is in bytes, so it is divided by 4 to step whole pixels.
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = pixel;
        }
    return s;
}

SDL_Surface* Paletted(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    SDL_SetPaletteColors(s->format->palette, colours, 0, 4);
    // The mask keeps each index within the four colours set above; rows step by the pitch, which
    // may be wider than w.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) static_cast<Uint8*>(s->pixels)[y * s->pitch + x] = static_cast<Uint8>((x + y) & 3);
    return s;
}

// Low byte first, the order that TGA, GIF and BMP all use: 0x0128 becomes 28 01.
void Put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The header is 18 bytes: the twelve listed here, two sizes and two single bytes. Type 10 is
// run-length true colour, type 2 plain. Pixels are stored blue, green, red, alpha.
Bytes Tga(bool rle) {
    const int w = 4, h = 3;
    Bytes b = {0, 0, static_cast<uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, w);
    Put16(b, h);
    b.push_back(32);
    b.push_back(0x28);  // 8 alpha bits, rows top to bottom
    for (int y = 0; y < h; ++y) {
        if (rle) {
            // The high bit marks a run and the low seven bits hold its length minus one, so a
            // width of 4 gives 0x83. Each row then takes 5 bytes.
            b.push_back(static_cast<uint8_t>(0x80 | (w - 1)));  // one run per row
            b.insert(b.end(), {static_cast<uint8_t>(y * 60), 10, 200, 255});
        } else {
            for (int x = 0; x < w; ++x) b.insert(b.end(), {static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 60), 50, 128});
        }
    }
    return b;
}

// A 4 x 2 GIF with a 4-colour table and a transparent index. Its LZW stream sends a
// clear code before every pixel, so every code stays 3 bits wide.
Bytes Gif() {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, 4);
    Put16(b, 2);
    // In 0x81 the high bit announces a global table and the low three bits, 1, give its size as
    // 2^(1+1) = 4 entries.
    b.insert(b.end(), {0x81, 0, 0});  // global table of 4 colours
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255});
    b.insert(b.end(), {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0});  // graphic control: index 0 transparent
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 4);
    Put16(b, 2);
    b.push_back(0);
    // With size 2 the codes 0 to 3 are colours, 4 is clear and 5 is end, and the first codes are 3
    // bits wide. The code values and the shift below depend on this.
    b.push_back(2);  // minimum code size
    const int pixels[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    std::vector<int> codes;
    for (int p : pixels) {
        codes.push_back(4);  // clear
        codes.push_back(p);
    }
    codes.push_back(5);  // end of information
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    // Packs the codes from the low bit upwards. Codes 4, 0, 4 make 100000100 in binary: byte 0x04
    // goes out and one bit waits for the next code.
    for (int code : codes) {
        acc |= static_cast<uint32_t>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(static_cast<uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The 17 codes take 51 bits: six whole bytes and three bits left over, which need a seventh
    // byte.
    if (bits > 0) data.push_back(static_cast<uint8_t>(acc & 0xFF));
    // A sub-block's length is a single byte, so data may hold at most 255 bytes; here it holds 7.
    // The zero after the data ends the sub-blocks, and 0x3B ends the file.
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

// Joins a 14-byte file header, a 40-byte info header, extra (palette or channel masks) and data.
// The caller supplies rows already padded or compressed; nothing here checks them against w and h.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const Bytes& extra, const Bytes& data) {
    Bytes b = {'B', 'M'};
    auto put32 = [&](uint32_t v) { Put16(b, static_cast<int>(v & 0xFFFF)); Put16(b, static_cast<int>(v >> 16)); };
    put32(static_cast<uint32_t>(54 + extra.size() + data.size()));
    put32(0);
    // Pixel offset: the two headers are 54 bytes, so a 12-byte palette puts the data at 66.
    put32(static_cast<uint32_t>(54 + extra.size()));
    put32(40);
    put32(static_cast<uint32_t>(w));
    // The cast keeps a negative height's bit pattern, which marks rows stored top to bottom.
    put32(static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, bits);
    put32(compression);
    for (int i = 0; i < 5; ++i) put32(0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes BmpRle8() {
    const Bytes palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    // Compression 1 is RLE8. The pairs 3 1 and 3 2 fill a row of six, and 0 0 ends it. 0 3
    // introduces three literal indices, padded to an even length; 0 2 is a position jump and 0 1
    // ends the bitmap.
    return Bmp(6, 3, 8, 1, palette, {3, 1, 3, 2, 0, 0, 0, 3, 0, 1, 2, 0, 0, 2, 2, 1, 4, 0, 0, 1});
}

Bytes Bmp32Alpha() {
    Bytes masks;
    // Masks in the order red, green, blue, alpha, each low byte first. They make the pixel bytes
    // below read as blue, green, red, alpha.
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        for (int i = 0; i < 4; ++i) masks.push_back(static_cast<uint8_t>(m >> (8 * i)));
    Bytes data;
    for (int i = 0; i < 4 * 2; ++i) data.insert(data.end(), {static_cast<uint8_t>(i * 30), 80, 160, static_cast<uint8_t>(i * 32)});
    return Bmp(4, -2, 32, 6, masks, data);
}

Bytes TgaMapped() {
    // Type 9 is run-length colour-mapped: four 24-bit map entries, 4 x 2 pixels of 8 bits, and
    // 0x20 for rows top to bottom.
    Bytes b = {0, 1, 9, 0, 0, 4, 0, 24, 0, 0, 0, 0, 4, 0, 2, 0, 8, 0x20};
    b.insert(b.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    // A run of two, a literal packet of two (0x01 is the count minus one) and a run of four: 8
    // pixels, exactly 4 x 2.
    b.insert(b.end(), {0x81, 1, 0x01, 2, 3, 0x83, 0});
    return b;
}

Bytes TgaGrey() {
    // Type 3 is uncompressed grey. The last byte is 0, so rows run bottom to top and 0, 60, 120
    // form the lowest row.
    Bytes b = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0};
    b.insert(b.end(), {0, 60, 120, 180, 240, 255});
    return b;
}

void WriteGifInterlaced(const std::string& path) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return;
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, 5, 9, 2, 0, map);
    EGifPutImageDesc(gif, 0, 0, 5, 9, true, nullptr);
    GifPixelType line[5];
    // The library writes lines in the order given and only sets the interlace flag, so y counts
    // lines in the stream. A decoder places them on rows 0, 8, 4, 2, 6, 1, 3, 5, 7; nine rows give
    // each of the four passes at least one.
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 5; ++x) line[x] = static_cast<GifPixelType>((x + y) & 3);
        EGifPutLine(gif, line, 5);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

void WriteJpegProgressive(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, as creation itself can
    // report errors. The standard handler exits the program on a fatal error.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they reset the scan script, so
    // the progressive script has to come after them.
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    uint8_t row[16 * 3];
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and serves as y for
    // the green value.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < 16; ++x) {
            row[x * 3] = static_cast<uint8_t>(x * 16);
            row[x * 3 + 1] = static_cast<uint8_t>(c.next_scanline * 30);
            row[x * 3 + 2] = 90;
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Finishing flushes the library's buffer into f but leaves it open, so the close comes last.
    std::fclose(f);
}

Bytes Webp(bool lossless) {
    uint8_t rgba[6 * 4 * 4];
    for (int i = 0; i < 6 * 4; ++i) {
        rgba[i * 4] = static_cast<uint8_t>(i * 10);
        rgba[i * 4 + 1] = static_cast<uint8_t>(255 - i * 10);
        rgba[i * 4 + 2] = 128;
        rgba[i * 4 + 3] = static_cast<uint8_t>(lossless ? i * 11 : 255);
    }
    uint8_t* out = nullptr;
    const size_t n = lossless ? WebPEncodeLosslessRGBA(rgba, 6, 4, 24, &out) : WebPEncodeRGB(rgba, 6, 4, 24, 80, &out);
    // Copied because the encoder's buffer must go back through WebPFree. A failed encode returns
    // size 0 and gives an empty vector.
    Bytes b(out, out + n);
    WebPFree(out);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: codec_seed_maker DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::string> names;
    // Only names recorded here get a truncated copy below, so a new seed needs its own keep call.
    auto keep = [&](const std::string& name) { names.push_back(name); };

    SDL_Surface* rgba = Gradient(SDL_PIXELFORMAT_ABGR8888, 8, 8);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_RGB24, 0);
    SDL_Surface* pal = Paletted(8, 4);
    IMG_SavePNG(rgba, (dir + "/rgba.png").c_str()); keep("rgba.png");
    IMG_SavePNG(rgb, (dir + "/rgb.png").c_str()); keep("rgb.png");
    IMG_SavePNG(pal, (dir + "/pal.png").c_str()); keep("pal.png");
    IMG_SaveJPG(rgb, (dir + "/rgb.jpg").c_str(), 75); keep("rgb.jpg");
    SDL_Surface* big = Gradient(SDL_PIXELFORMAT_ABGR8888, 40, 24);
    IMG_SaveJPG(big, (dir + "/wide.jpg").c_str(), 90); keep("wide.jpg");
    SDL_SaveBMP(rgb, (dir + "/rgb.bmp").c_str()); keep("rgb.bmp");
    SDL_SaveBMP(pal, (dir + "/pal.bmp").c_str()); keep("pal.bmp");
    WriteAll(dir + "/plain.tga", Tga(false)); keep("plain.tga");
    WriteAll(dir + "/rle.tga", Tga(true)); keep("rle.tga");
    WriteAll(dir + "/key.gif", Gif()); keep("key.gif");
    WriteGifInterlaced(dir + "/interlaced.gif"); keep("interlaced.gif");
    WriteJpegProgressive(dir + "/progressive.jpg"); keep("progressive.jpg");
    WriteAll(dir + "/rle8.bmp", BmpRle8()); keep("rle8.bmp");
    WriteAll(dir + "/alpha32.bmp", Bmp32Alpha()); keep("alpha32.bmp");
    WriteAll(dir + "/mapped.tga", TgaMapped()); keep("mapped.tga");
    WriteAll(dir + "/grey.tga", TgaGrey()); keep("grey.tga");
    WriteAll(dir + "/lossy.webp", Webp(false)); keep("lossy.webp");
    WriteAll(dir + "/lossless.webp", Webp(true)); keep("lossless.webp");

    for (const std::string& name : names) {
        Bytes bytes = ReadAll(dir + "/" + name);
        // Half the length, rounded down. rle.tga has 33 bytes and is cut to 16, inside its 18-byte
        // header, while plain.tga is cut from 66 to 33, inside its pixels. A seed that couldn't be
        // read gives an empty copy.
        bytes.resize(bytes.size() / 2);
        WriteAll(dir + "/cut_" + name, bytes);
    }
    // Counts each name twice, for the full file and its cut copy; it doesn't confirm that the
    // writes succeeded.
    std::printf("wrote %zu seeds into %s\n", names.size() * 2, dir.c_str());
    return 0;
}
