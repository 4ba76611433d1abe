// GIF through giflib: the first image only (a game bitmap is one picture), at its own
// size, decoded line by line into the RGBA buffer once the data left is found long
// enough for that many pixels; the transparent index of its graphic
// control extension becomes alpha 0. Lines of an interlaced image arrive in pass order.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "decoders.h"

namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const size_t left = reader->size - reader->pos;
    const size_t n = length < 0 ? 0 : (static_cast<size_t>(length) < left ? static_cast<size_t>(length) : left);
    std::memcpy(out, reader->data + reader->pos, n);
    reader->pos += n;
    return static_cast<int>(n);
}

struct GifFile {
    GifFileType* gif = nullptr;
    ~GifFile() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// 12 bits of code for 4096 pixels: at most 2731 pixels per byte of data.
constexpr uint64_t kMaxPixelsPerByte = 2731;

bool GifFail(DecodedImage& image, int error) { return Fail(image, "GIF: %s", GifErrorString(error)); }

// Reads the sub-blocks of an extension; keeps the transparent index of a graphic control.
bool ReadExtension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparent = (block[1] & 0x01) ? block[4] : -1;
    while (block) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

bool ReadImage(GifFileType* gif, int transparent, DecodedImage& image) {
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return Fail(image, "GIF: empty image");
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return Fail(image, "GIF: no colour table");
    const uint64_t width = static_cast<uint64_t>(desc.Width), height = static_cast<uint64_t>(desc.Height);
    if (!WithinPixelLimit(image, width, height)) return false;
    // An LZW code of 12 bits (the widest) stands for at most 4096 pixels, and narrower
    // codes for fewer: data that ends before that many codes cannot fill the image.
    const auto* reader = static_cast<const MemoryReader*>(gif->UserData);
    if (width * height / kMaxPixelsPerByte > reader->size - reader->pos)
        return Fail(image, "GIF: %llu x %llu pixels cannot fit in %zu bytes", static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height), reader->size);
    // Beside the output: one line of indices.
    if (!AllocatePixels(image, width, height, width)) return false;
    uint8_t palette[256][4];
    for (int i = 0; i < 256; ++i) {
        const bool known = i < map->ColorCount;
        palette[i][0] = known ? map->Colors[i].Red : 0;
        palette[i][1] = known ? map->Colors[i].Green : 0;
        palette[i][2] = known ? map->Colors[i].Blue : 0;
        palette[i][3] = i == transparent ? 0 : 255;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kStart[pass] : 0;
        const int step = desc.Interlace ? kStep[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return GifFail(image, gif->Error);
            uint8_t* out = image.pixels + static_cast<size_t>(y) * line.size() * 4;
            for (size_t x = 0; x < line.size(); ++x) std::memcpy(out + x * 4, palette[line[x]], 4);
        }
    }
    image.bpp = 8;
    image.alpha = transparent >= 0;
    return true;
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& image) {
    MemoryReader reader{data, size, 0};
    int error = 0;
    GifFile file;
    file.gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!file.gif) return GifFail(image, error);
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file.gif, &record) != GIF_OK) return GifFail(image, file.gif->Error);
        switch (record) {
            case EXTENSION_RECORD_TYPE:
                if (!ReadExtension(file.gif, transparent)) return GifFail(image, file.gif->Error);
                break;
            case IMAGE_DESC_RECORD_TYPE:
                if (DGifGetImageDesc(file.gif) != GIF_OK) return GifFail(image, file.gif->Error);
                // Deliberate: docs/deliberate-behaviours.md#gif-first-image
                return ReadImage(file.gif, transparent, image);
            case TERMINATE_RECORD_TYPE:
                return Fail(image, "GIF: no image");
            default:
                return Fail(image, "GIF: unknown block");
        }
    }
}
