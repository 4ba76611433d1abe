// Writes the codec fuzz target's seed images into a directory: small PNG (RGB, RGBA,
// paletted), JPEG, BMP, TGA (plain and run-length) and GIF files, and truncated copies.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, so that a byte of 0xFF stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return out;
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The caller owns the surface. The casts to Uint8 wrap: at x = 8 red is 256 and becomes 0, so a
// 40-pixel-wide image repeats its red ramp every 8 columns.
SDL_Surface* Gradient(Uint32 format, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32 pixel = SDL_MapRGBA(s->format, static_cast<Uint8>(x * 32), static_cast<Uint8>(y * 32),
                                       static_cast<Uint8>((x + y) * 16), static_cast<Uint8>(255 - x * 20));
            // The pitch counts bytes and may include padding, so it is divided by 4 to step in
            // 32-bit pixels.
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = pixel;
        }
    return s;
}

SDL_Surface* Paletted(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    SDL_SetPaletteColors(s->format->palette, colours, 0, 4);
    // The mask keeps the index within the four colours set above: x = 3, y = 2 gives 5 & 3 = 1,
    // green.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) static_cast<Uint8*>(s->pixels)[y * s->pitch + x] = static_cast<Uint8>((x + y) & 3);
    return s;
}

// Low byte first, as TGA and GIF store their 16-bit fields: 40 becomes 0x28, 0x00.
void Put16(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

Bytes Tga(bool rle) {
    const int w = 4, h = 3;
    // Type 10 is run-length true colour, 2 is uncompressed. These 12 bytes, the two sizes, the
    // depth and the descriptor make the 18-byte header.
    Bytes b = {0, 0, static_cast<uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, w);
    Put16(b, h);
    b.push_back(32);
    b.push_back(0x28);  // 8 alpha bits, rows top to bottom
    for (int y = 0; y < h; ++y) {
        if (rle) {
            // The top bit marks a run and the low bits hold its length less one: 0x83 repeats the
            // single pixel that follows four times.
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
    // 0x81 sets the global table flag, and its low bits, 1, mean 2^(1+1) = 4 colours, so exactly
    // 12 bytes of table must follow.
    b.insert(b.end(), {0x81, 0, 0});  // global table of 4 colours
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255});
    b.insert(b.end(), {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0});  // graphic control: index 0 transparent
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 4);
    Put16(b, 2);
    b.push_back(0);
    // Two bits per pixel fix the special codes used below: clear is 4, end is 5, and codes start 3
    // bits wide.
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
    for (int code : codes) {
        // Codes are packed from the lowest bit up. 4, 0, 4 gives 0x104 in 9 bits: byte 0x04 goes
        // out and one bit stays for the next.
        acc |= static_cast<uint32_t>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(static_cast<uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) data.push_back(static_cast<uint8_t>(acc & 0xFF));
    // The sub-block length is one byte, so 255 is the most it can state. Here 17 codes of 3 bits
    // make 51 bits, or 7 bytes.
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // An empty sub-block ends the image data; 0x3B then closes the file.
    b.push_back(0);
    b.push_back(0x3B);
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

    for (const std::string& name : names) {
        Bytes bytes = ReadAll(dir + "/" + name);
        // Half of the 33-byte rle.tga is 16 bytes, which ends inside the header; half of the
        // 66-byte plain.tga is 33, which ends inside the fourth pixel.
        bytes.resize(bytes.size() / 2);
        WriteAll(dir + "/cut_" + name, bytes);
    }
    std::printf("wrote %zu seeds into %s\n", names.size() * 2, dir.c_str());
    return 0;
}
