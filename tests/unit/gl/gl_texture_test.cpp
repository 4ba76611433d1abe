// Bitmap textures: power-of-two sizes with the one-texel border, coordinates on texel
// edges, the red/blue exchange, rebuild instead of update with the memory total, the
// OpenGL CreateBitmap/LoadBitmap, release, and bitmaps too large for the implementation.
#include <gtest/gtest.h>

#include <vector>

#include "base/host.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "gl/gl_api.h"
#include "gl/gl_backend.h"
#include "gl_test_support.h"

namespace {

class GlTextureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gltest::StartWithOpenGL(64, 48, true)); }
    void TearDown() override {
        gltest::StopVideo();
        SysGlSetDouble(nullptr);
    }
    // Level 0 of the bitmap's texture as R, G, B, A words.
    static std::vector<uint32_t> TextureImage(const Bitmap* b) {
        // Sized by the texture, not the bitmap, because GetTexImage writes the whole level, border
        // and unused texels included.
        std::vector<uint32_t> texels(static_cast<size_t>(b->hw_data.tex_width) * b->hw_data.tex_height);
        gl::BindTexture(GL_TEXTURE_2D, b->hw_data.texture);
        gl::GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
};

TEST_F(GlTextureTest, SizesAndCoordinates) {
    struct Case {
        int32_t w, h, tex_w, tex_h;
    };
    // Two border texels are added to each dimension, which is then rounded up to a power of two:
    // 62 + 2 = 64 fits exactly, 63 + 2 = 65 needs 128, and 1 + 2 = 3 needs 4.
    const Case cases[] = {{62, 30, 64, 32}, {63, 30, 128, 32}, {64, 30, 128, 32}, {1, 1, 4, 4}, {14, 126, 16, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Bitmap* b = gltest::SolidBitmap(nullptr, c.w, c.h, 0xFF102030u);
        EXPECT_NE(b->hw_data.texture, 0u);
        EXPECT_EQ(b->hw_data.tex_width, c.tex_w);
        EXPECT_EQ(b->hw_data.tex_height, c.tex_h);
        // The picture starts one texel in, behind the border. For width 62 the coordinates run
        // from 1/64 to 63/64, which spans exactly 62 texels.
        EXPECT_FLOAT_EQ(b->hw_data.u0, 1.0f / c.tex_w);
        EXPECT_FLOAT_EQ(b->hw_data.v0, 1.0f / c.tex_h);
        EXPECT_FLOAT_EQ(b->hw_data.u1, static_cast<float>(c.w + 1) / c.tex_w);
        EXPECT_FLOAT_EQ(b->hw_data.v1, static_cast<float>(c.h + 1) / c.tex_h);
    }
}

TEST_F(GlTextureTest, ImageHasARepeatedBorderAndRedBlueExchanged) {
    Bitmap* b = ::CreateBitmap("three by two", 3, 2, 0);
    // Six different pixels with unequal channels and three alphas below 255 make a wrong position,
    // a swapped channel or a lost alpha visible.
    const uint32_t px[6] = {0xFF112233u, 0x80445566u, 0xFF778899u, 0x01AABBCCu, 0xFFDDEEFFu, 0x7F010203u};
    for (int i = 0; i < 6; ++i) b->pixels[i] = px[i];
    core_interface.UploadBitmap(b);
    // 3 + 2 = 5 goes up to 8 columns, 2 + 2 = 4 stays; the texel lambda below relies on this row
    // length of 8.
    ASSERT_EQ(b->hw_data.tex_width, 8);
    ASSERT_EQ(b->hw_data.tex_height, 4);
    const std::vector<uint32_t> t = TextureImage(b);
    const auto texel = [&](int x, int y) { return t[static_cast<size_t>(y) * 8 + x]; };
    // Green and alpha stay in place while red and blue change ends: 0xFF112233 becomes 0xFF332211,
    // the word that R, G, B, A bytes form on a little-endian machine.
    const auto rgba = [](uint32_t p) { return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu); };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(texel(x + 1, y + 1), rgba(px[y * 3 + x])) << x << "," << y;
    // The picture fills columns 1 to 3 and rows 1 to 2, so the border is columns 0 and 4 and rows
    // 0 and 3, and columns 5 to 7 stay unused.
    EXPECT_EQ(texel(0, 0), rgba(px[0])) << "corner repeats the corner pixel";
    EXPECT_EQ(texel(4, 3), rgba(px[5]));
    EXPECT_EQ(texel(2, 0), rgba(px[1])) << "top border repeats the first row";
    EXPECT_EQ(texel(0, 2), rgba(px[3])) << "left border repeats the first column";
    EXPECT_EQ(texel(4, 1), rgba(px[2]));
    EXPECT_EQ(texel(5, 0), 0u) << "beyond the border the texture is transparent black";
    EXPECT_EQ(texel(7, 3), 0u);
}

TEST_F(GlTextureTest, SecondUploadReplacesTheTextureAndKeepsTheTotal) {
    const int32_t start = gl_state.gl_texture_memory;
    Bitmap* b = gltest::SolidBitmap("twice", 62, 30, 0xFFFFFFFFu);
    // The total counts the texture, 64 * 32 * 4 = 8192 bytes, not the bitmap's 62 * 30 * 4 = 7440.
    EXPECT_EQ(gl_state.gl_texture_memory, start + 64 * 32 * 4);
    const GLuint first = b->hw_data.texture;
    core_interface.UploadBitmap(b);
    // A rebuild must take the old 8192 off as it adds the new.
    EXPECT_EQ(gl_state.gl_texture_memory, start + 64 * 32 * 4);
    EXPECT_NE(b->hw_data.texture, 0u);
    EXPECT_NE(b->hw_data.texture, first);
    EXPECT_FALSE(gl::IsTexture(first)) << "the old texture was deleted";
    // Release through the bitmap table deletes it and lowers the total again.
    const GLuint second = b->hw_data.texture;
    EXPECT_TRUE(core_interface.ReleaseBitmap(b));
    EXPECT_FALSE(gl::IsTexture(second));
    EXPECT_EQ(gl_state.gl_texture_memory, start);
}

TEST_F(GlTextureTest, NothingToUploadLeavesTheRecord) {
    core_interface.UploadBitmap(nullptr);
    Bitmap* b = gltest::SolidBitmap("dropped", 4, 4, 0xFFFFFFFFu);
    const GLuint texture = b->hw_data.texture;
    const int32_t total = gl_state.gl_texture_memory;
    // The pointer is set aside and put back at the end, so the record has its own pixels again
    // when video shuts down.
    uint32_t* pixels = b->pixels;
    b->pixels = nullptr;
    core_interface.UploadBitmap(b);
    EXPECT_EQ(b->hw_data.texture, texture);
    EXPECT_EQ(gl_state.gl_texture_memory, total);
    b->pixels = pixels;
}

TEST_F(GlTextureTest, OpenGLCreateAndLoadBuildTextures) {
    Bitmap* b = core_interface.CreateBitmap("made", 10, 10, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->hw_data.texture, 0u);
    EXPECT_EQ(b->hw_data.tex_width, 16);
    // A load that finds no file leaves a named record without pixels and without texture.
    Bitmap* missing = core_interface.LoadBitmap("no-such-picture.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->pixels, nullptr);
    EXPECT_EQ(missing->hw_data.texture, 0u);
    EXPECT_EQ(core_interface.LoadBitmap("made"), b) << "a known name is returned as it is";
}

TEST_F(GlTextureTest, BitmapAboveTheMaximumTextureSizeDrawsWithoutTexture) {
    gltest::StopVideo();
    GlDouble stand_in;
    stand_in.max_texture_size = 1024;
    SysGlSetDouble(&stand_in);
    ASSERT_TRUE(gltest::StartWithOpenGL(64, 48, true));
    const int32_t total = gl_state.gl_texture_memory;
    // 1022 + 2 = 1024 just meets the limit; one pixel more makes 1025, which rounds up to 2048 and
    // gets no texture.
    Bitmap* fits = gltest::SolidBitmap("fits", 1022, 4, 0xFFFFFFFFu);
    EXPECT_EQ(fits->hw_data.tex_width, 1024);
    Bitmap* wide = gltest::SolidBitmap("wide", 1023, 4, 0xFFFFFFFFu);
    EXPECT_EQ(wide->hw_data.texture, 0u);
    EXPECT_TRUE(gltest::Logged(
        "WARNING: bitmap 'wide' 1023x4 needs a 2048x8 texture, above the maximum 1024: drawn without it"));
    // Only 'fits' is counted: 1024 * 8 * 4 = 32768 bytes, the height 4 + 2 = 6 having gone up to
    // 8.
    EXPECT_EQ(gl_state.gl_texture_memory, total + 1024 * 8 * 4);
}

}  // namespace
