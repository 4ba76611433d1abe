// Golden images: one software-drawn scene per feature, compared pixel for pixel with
// the PNGs under tests/golden. QUOLA_REGENERATE_GOLDEN=1 rewrites them deliberately.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "support/golden_image.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "base/cache_area.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/cpu.h"
#include "gfx_test_support.h"

namespace {

// Size of the target of every scene here and of the image given to CompareWithGolden, so a change
// invalidates all the stored PNGs.
constexpr int kW = 160, kH = 120;

// A sprite with a radial alpha ramp and colour bands.
Bitmap* Sprite(const char* name, int size, bool alpha) {
    Bitmap* b = CreateBitmap(name, size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Doubled coordinates put the centre on an integer for even sizes and keep the ramp
            // free of floating point.
            const int dx = 2 * x - size, dy = 2 * y - size;
            // For size 32 the centre gives 255, the middle of the left edge 255 - 1024 * 255 /
            // 2048 = 128, and the top left corner 0.
            int a = 255 - (dx * dx + dy * dy) * 255 / (2 * size * size);
            a = a < 0 ? 0 : a;
            b->pixels[y * size + x] = PackColor(static_cast<uint8_t>(x * 255 / size), static_cast<uint8_t>(y * 255 / size),
                                                static_cast<uint8_t>(((x / 4 + y / 4) & 1) * 200), static_cast<uint8_t>(alpha ? a : 255));
        }
    b->has_alpha = alpha;
    return b;
}

// A 5 x 7 block font: each letter's glyph is a filled box with a hole, white with alpha.
Font* BlockFont() {
    // Takes the next slot of the font table. ResetAll has zeroed cache_area, so fields not set
    // here are zero. A scene that calls this takes two slots, because Check draws it twice.
    Font* f = &cache_area.fonts[cache_area.font_count++];
    f->height = 7;
    f->baseline = 6;
    f->line_spacing = 9;
    for (int c = 0; c < 256; ++c) {
        f->char_map[c] = static_cast<uint8_t>(c);
        FontGlyph& g = f->glyphs[c];
        g.advance = c == ' ' ? 4 : 6;
        // Control characters, the space and '|' keep an empty bitmap and only advance: 6, 4 and 2
        // pixels.
        if (c <= ' ' || c == '|') {
            g.advance = c == '|' ? 2 : g.advance;
            continue;
        }
        g.bitmap.width = 5;
        g.bitmap.height = 7;
        g.bitmap.has_alpha = 1;
        g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(5 * 7 * 4));
        for (int i = 0; i < 35; ++i) {
            // Holes lie in the odd rows, shifted by the character code so that neighbouring
            // letters differ. For 'A' (65) they are columns 1 and 4 of rows 1, 3 and 5.
            const bool hole = ((i % 5) + c) % 3 == 0 && (i / 5) % 2 == 1;
            // A hole is white with alpha 0, so a draw that ignored alpha would show it. Odd codes
            // are opaque white, even ones partly transparent, which makes the text exercise
            // blending.
            g.bitmap.pixels[i] = hole ? 0x00FFFFFFu : (c & 1 ? 0xFFFFFFFFu : 0xC0FFE0A0u);
        }
    }
    return f;
}

void Background(Bitmap* t) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            t->pixels[y * kW + x] = PackColor(static_cast<uint8_t>(x), static_cast<uint8_t>(y * 2), 64, 255);
}

class GfxGolden : public ::testing::Test {
protected:
    void SetUp() override { gfxtest::ResetAll(kCpuMmx | kCpuSse2); }

    // Draws the scene once per feature set and requires equal pixels before it looks at the stored
    // image. The callback therefore runs twice and must not depend on what its first run left
    // behind.
    void Check(const std::string& name, const std::function<void(Bitmap*)>& draw) {
        const uint32_t features[] = {SysCpuFeatures(), kCpuMmx};  // best SIMD and the scalar reference
        std::vector<uint32_t> first;
        for (uint32_t f : features) {
            InitSpanTableWithFeatures(f);
            // The feature bits in the name keep the targets of the two passes apart when the sets
            // differ.
            Bitmap* t = CreateBitmap(("golden_" + name + std::to_string(f)).c_str(), kW, kH, 0);
            SetRenderTarget(t, 0);
            Background(t);
            // The previous pass leaves its mode, alpha and text layout set, so each pass starts
            // from the same ones.
            SetBlendMode(1, 0);
            SetAlpha(1.0f);
            SetTextLayout(0, 0);
            draw(t);
            std::vector<uint32_t> px(t->pixels, t->pixels + kW * kH);
            // The assertion leaves Check on a mismatch, so a disagreement between kernels is not
            // also reported as a golden difference.
            if (first.empty())
                first = px;
            else
                ASSERT_EQ(first, px) << "SIMD and scalar scenes differ";
        }
        const std::string path = std::string(QUOLA_GOLDEN_DIR) + "/gfx_" + name + ".png";
        // CompareWithGolden is expected to return an empty string on a match; other text becomes
        // part of the failure message.
        EXPECT_EQ("", CompareWithGolden(path, first.data(), kW, kH)) << name;
    }
};

TEST_F(GfxGolden, BlendsAndGlobalAlpha) {
    Check("blends", [](Bitmap*) {
        Bitmap* a = Sprite("a", 32, true);
        Bitmap* o = Sprite("o", 32, false);
        const std::pair<int, int> modes[] = {{1, 0}, {1, 1}, {2, 1}, {2, 4}};
        // Columns start at 4, 42, 80 and 118, so the last 32-pixel sprite ends at 150, inside the
        // target.
        int x = 4;
        for (auto [m, s] : modes) {
            SetBlendMode(m, s);
            SetAlpha(1.0f);
            DrawBitmap(a, x, 4);
            SetAlpha(0.5f);
            DrawBitmap(a, x, 44);
            DrawBitmap(o, x, 84);
            x += 38;
        }
    });
}

TEST_F(GfxGolden, LinesAndFills) {
    Check("lines_fills", [](Bitmap*) {
        SetAlpha(1.0f);
        SetColor(1.0f, 1.0f, 0.0f);
        // A fan from (80, 60) with end points from x = -10 to 155, even steps going to the bottom
        // row and odd ones to the top. The first end point lies outside the target.
        for (int i = 0; i < 12; ++i) DrawLine(0, 80, 60, 80 + (i - 6) * 15, i % 2 ? 0 : 119);
        SetColor(0.0f, 1.0f, 1.0f);
        DrawLine(0, -20, 10, 400, 30);
        // SetAlpha precedes SetColor because the colour takes up the alpha in force when it is
        // set.
        SetAlpha(0.4f);
        SetColor(1.0f, 0.2f, 0.2f);
        SetBlendMode(2, 4);
        FillRect(10, 70, 60, 40);
        SetBlendMode(2, 1);
        // Reaches 180 x 130 and so is cut at the right and bottom; the last fill is cut at the top
        // and left to 20 x 15.
        FillRect(100, 70, 80, 60);
        SetAlpha(1.0f);
        SetColor(0.1f, 0.1f, 0.9f);
        FillRect(-10, -10, 30, 25);
    });
}

TEST_F(GfxGolden, ClippedDraws) {
    Check("clipped", [](Bitmap*) {
        Bitmap* a = Sprite("a", 40, true);
        SetBlendMode(2, 4);
        SetAlpha(1.0f);
        DrawBitmap(a, -15, -12);
        // Leaves 22 x 25 pixels visible in the bottom right corner; the next draw leaves a strip
        // 10 columns wide.
        DrawBitmap(a, kW - 22, kH - 25);
        DrawBitmap(a, kW - 10, 40);
        DrawBitmapRegion(a, 60, 50, 10, 5, 35, 30);
        DrawBitmapRegion(a, -5, 70, 0, 0, 20, 40);
    });
}

TEST_F(GfxGolden, SequenceFrames) {
    // The frames have to be on disk before Check runs, since the scene loads them by wildcard in
    // both passes.
    for (int f = 0; f < 3; ++f) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 16 * 16; ++i) {
            const int x = i % 16, y = i / 16;
            // Four-pixel bars that move with the frame, plus one solid row at 0, 5 or 10, so a
            // wrong frame is visible. Frame 0 has bars at columns 0-3 and 12-15.
            const bool on = (x / 4 + f) % 3 == 0 || y == f * 5;
            rgba.insert(rgba.end(), {static_cast<uint8_t>(80 * f), 200, static_cast<uint8_t>(255 - 80 * f),
                                     static_cast<uint8_t>(on ? 255 : 0)});
        }
        char name[64];
        std::snprintf(name, sizeof name, "seq/pingpong%.4d.img", f);
        gfxtest::WriteFile(name, gfxtest::EncodeImage(16, 16, rgba, true));
    }
    Check("sequence", [](Bitmap*) {
        Bitmap* seq = LoadBitmap("seq/pingpong*.img");
        SetBlendMode(2, 4);
        SetAlpha(1.0f);
        // Indices 3 to 7 lie past the three files written, so the image also records how
        // SelectFrame maps them.
        for (int i = 0; i < 8; ++i) {
            SelectFrame(seq, i);
            DrawBitmap(seq, 4 + i * 19, 50);
        }
    });
}

TEST_F(GfxGolden, WrappedColouredTextAndAlignments) {
    Check("text", [](Bitmap*) {
        Font* f = BlockFont();
        SetBlendMode(2, 4);
        // The second argument is the wrap width: 150 here, 0 in the two aligned layouts, which
        // break only at their '\n'.
        SetTextLayout(0, 150);
        DrawTextString(f, 4, 2, "plain text |FF4040wraps|FFFFFF at the |40FF40wrap width|FFFFFF of the layout\nand feeds");
        SetTextLayout(QUO_TEXT_RIGHT, 0);
        DrawTextString(f, 156, 60, "right\naligned |8080FFlines");
        SetTextLayout(QUO_TEXT_CENTER, 0);
        DrawTextString(f, 80, 90, "centred\nlines here");
    });
}

}  // namespace
