// The glyph atlas: a font's glyph bitmaps packed in order into shelves of equal height
// inside the smallest fitting power-of-two atlas (wide before tall), one texture for all.
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "gl/gl_backend.h"
#include "gl/gl_internal.h"

namespace {

constexpr int32_t kAtlasSizes[] = {64, 128, 256, 512, 1024};

void FreeAtlasPixels(Bitmap* atlas) {
    std::free(atlas->pixels);
    atlas->pixels = nullptr;
}

// One try at W x H; true when every bitmap was placed.
bool TileInto(Bitmap* atlas, Bitmap** bitmaps, int32_t count, int32_t max_h, int32_t W, int32_t H) {
    FreeAtlasPixels(atlas);
    atlas->width = W;
    atlas->height = H;
    atlas->pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(W) * static_cast<size_t>(H), 4u));
    if (!atlas->pixels || count <= 0) return false;  // with nothing to place every size fails
    int32_t x = 1, y = 1;
    for (int32_t k = 0; k < count; ++k) {
        Bitmap* b = bitmaps[k];
        const int32_t w = b->width, h = b->height;
        if (y + max_h + 1 > H) return false;  // the pixels stay until the next size frees them
        if (x + w + 1 > W) {
            FreeAtlasPixels(atlas);
            return false;
        }
        CopyIntoAtlas(b, x, y, atlas);
        b->hw_data.u0 = static_cast<float>(x) / static_cast<float>(W);
        b->hw_data.v0 = static_cast<float>(y) / static_cast<float>(H);
        b->hw_data.u1 = static_cast<float>(x + w) / static_cast<float>(W);
        b->hw_data.v1 = static_cast<float>(y + h) / static_cast<float>(H);
        x += w + 1;
        if (k + 1 < count && x + bitmaps[k + 1]->width + 1 > W) {  // a new shelf
            y += max_h + 1;
            x = 1;
        }
    }
    return true;
}

}  // namespace

void UploadFont(Font* font) {
    if (!font || font->height <= 0) return;
    Bitmap* glyphs[256];
    int32_t count = 0;
    for (FontGlyph& g : font->glyphs)
        if (g.bitmap.pixels && g.bitmap.width > 0 && g.bitmap.height > 0) glyphs[count++] = &g.bitmap;
    TileBitmaps(&font->atlas, glyphs, count);  // when tiling fails the glyphs keep texture 0
}

bool TileBitmaps(Bitmap* atlas, Bitmap** bitmaps, int32_t count) {
    int32_t max_h = 0;
    for (int32_t k = 0; k < count; ++k)
        if (bitmaps[k]->height > max_h) max_h = bitmaps[k]->height;
    for (int32_t H : kAtlasSizes) {
        for (int32_t W : kAtlasSizes) {
            if (!TileInto(atlas, bitmaps, count, max_h, W, H)) continue;
            Log("Successfully tiled %d bitmaps into %dx%d atlas.\n", count, W, H);
            UploadAtlas(atlas);
            for (int32_t k = 0; k < count; ++k) bitmaps[k]->hw_data.texture = atlas->hw_data.texture;
            return true;
        }
    }
    Log("WARNING: Failed to tile %d bitmaps into any atlas.\n", count);
    return false;
}

void CopyIntoAtlas(const Bitmap* source, int32_t x, int32_t y, Bitmap* atlas) {
    for (int32_t row = 0; row < source->height; ++row)
        std::memcpy(atlas->pixels + static_cast<size_t>(y + row) * static_cast<size_t>(atlas->width) + static_cast<size_t>(x),
                    source->pixels + static_cast<size_t>(row) * static_cast<size_t>(source->width),
                    static_cast<size_t>(source->width) * 4u);
}

void UploadAtlas(Bitmap* atlas) {
    if (!atlas || !atlas->pixels) return;
    const size_t count = static_cast<size_t>(atlas->width) * static_cast<size_t>(atlas->height);
    auto* texels = static_cast<uint32_t*>(std::malloc(count * 4u));
    if (!texels) {
        Log("ERROR: out of memory for a %dx%d atlas texture\n", atlas->width, atlas->height);
        return;
    }
    if (atlas->hw_data.texture != 0) gl::DeleteTextures(1, &atlas->hw_data.texture);
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (size_t i = 0; i < count; ++i) texels[i] = SwapRedBlue(atlas->pixels[i]);  // no border here
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas->width, atlas->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    std::free(texels);
    atlas->hw_data.texture = texture;  // not counted in gl_texture_memory; tex sizes stay 0
}
