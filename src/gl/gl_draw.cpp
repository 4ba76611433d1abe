// The OpenGL bitmap draws: one textured quad per call in immediate mode, with the
// family's texture, filter, colour and corner rules (plain, float, region, stretched,
// rotated, free quads, bands), the screen copy into a texture and the combined draw.
#include <cmath>
#include <cstring>

#include "base/host.h"
#include "gl/gl_internal.h"

namespace {

struct Corners {
    float x[4], y[4];
};

enum class Filter { kUnchanged, kLinear };

void BindForDraw(GLuint texture, Filter filter) {
    gl::Enable(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    // No filter on texture 0 (an empty glyph, a bitmap without texture): WebGL refuses
    // parameters without a texture, and desktop OpenGL would only set them on the default.
    if (filter == Filter::kLinear && texture != 0) {
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

// The bitmap keeps its own colours and only its opacity is scaled.
void AlphaOnlyColour() { gl::Color4f(1.0f, 1.0f, 1.0f, gl_state.draw_rgba[3]); }
void DrawColour() { gl::Color4fv(gl_state.draw_rgba); }

// Corner k takes (u0, v0), (u1, v0), (u1, v1), (u0, v1) in this order.
void TexturedQuad(const Corners& c, float u0, float v0, float u1, float v1) {
    const float u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
    gl::Begin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        gl::TexCoord2f(u[k], v[k]);
        gl::Vertex2f(c.x[k], c.y[k]);
    }
    gl::End();
}

void BitmapQuad(const Bitmap& b, const Corners& c) {
    TexturedQuad(c, b.hw_data.u0, b.hw_data.v0, b.hw_data.u1, b.hw_data.v1);
}

Corners Rectangle(float x0, float y0, float x1, float y1) { return Corners{{x0, x1, x1, x0}, {y0, y0, y1, y1}}; }

Corners IntRectangle(int64_t x, int64_t y, int64_t w, int64_t h) {
    const int64_t x1 = x + w, y1 = y + h;  // sums in integers, then floats
    return Rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x1), static_cast<float>(y1));
}

// Centre (cx, cy), half sizes hw, hh, turned by angle (clockwise on screen with y down).
Corners Rotated(float cx, float cy, float hw, float hh, float angle) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
    Corners c;
    for (int k = 0; k < 4; ++k) {
        c.x[k] = cx + ca * dx[k] - sa * dy[k];
        c.y[k] = cy + sa * dx[k] + ca * dy[k];
    }
    return c;
}

GLuint RotatedTexture(const Bitmap& b) { return b.texture_owner ? b.texture_owner->hw_data.texture : b.hw_data.texture; }

// Deliberate: docs/deliberate-behaviours.md#bands-narrower
// The fast reciprocal square root with one Newton step (so 1/sqrt(100) is 0.099845).
float FastInverseSqrt(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    float r = 0.0f;
    std::memcpy(&r, &bits, sizeof r);
    return r * (1.5f - 0.5f * x * r * r);
}

// The band's four corners: p1 - o, p1 + o, p0 + o, p0 - o with o the unit normal times width.
Corners Band(const float* p0, const float* p1, float width) {
    const float nx = -(p1[1] - p0[1]), ny = p1[0] - p0[0];
    const float r = FastInverseSqrt(nx * nx + ny * ny);
    const float ox = nx * r * width, oy = ny * r * width;
    return Corners{{p1[0] - ox, p1[0] + ox, p0[0] + ox, p0[0] - ox}, {p1[1] - oy, p1[1] + oy, p0[1] + oy, p0[1] - oy}};
}

// Region coordinates inside the texture; false for a bitmap without a texture size of
// its own (an atlas glyph), which region draws leave alone.
bool RegionCoords(const Bitmap& b, float sx0, float sy0, float sx1, float sy1, float uv[4]) {
    if (b.hw_data.tex_width <= 0 || b.hw_data.tex_height <= 0) return false;
    const float tw = static_cast<float>(b.hw_data.tex_width), th = static_cast<float>(b.hw_data.tex_height);
    uv[0] = b.hw_data.u0 + sx0 / tw;
    uv[1] = b.hw_data.v0 + sy0 / th;
    uv[2] = b.hw_data.u0 + sx1 / tw;
    uv[3] = b.hw_data.v0 + sy1 / th;
    return true;
}

}  // namespace

namespace opengl {

void DrawBitmap(Bitmap* bitmap, int32_t x, int32_t y) {
    if (!bitmap) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kUnchanged);
    // A render target's framebuffer is its texture's image already: nothing to bind.
    AlphaOnlyColour();
    BitmapQuad(*bitmap, IntRectangle(x, y, bitmap->width, bitmap->height));
}

void DrawBitmapF(Bitmap* bitmap, float x, float y) {
    if (!bitmap) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    DrawColour();
    BitmapQuad(*bitmap, Rectangle(x, y, x + static_cast<float>(bitmap->width), y + static_cast<float>(bitmap->height)));
}

void DrawBitmapRegion(Bitmap* bitmap, int32_t x, int32_t y, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1) {
    float uv[4];
    if (!bitmap || !RegionCoords(*bitmap, static_cast<float>(sx0), static_cast<float>(sy0), static_cast<float>(sx1),
                                 static_cast<float>(sy1), uv))
        return;
    BindForDraw(bitmap->hw_data.texture, Filter::kUnchanged);
    AlphaOnlyColour();
    const int64_t rw = int64_t{sx1} - sx0, rh = int64_t{sy1} - sy0;
    TexturedQuad(IntRectangle(x, y, rw, rh), uv[0], uv[1], uv[2], uv[3]);
}

void DrawBitmapRegionF(Bitmap* bitmap, float x, float y, float sx0, float sy0, float sx1, float sy1) {
    float uv[4];
    if (!bitmap || !RegionCoords(*bitmap, sx0, sy0, sx1, sy1, uv)) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kUnchanged);
    DrawColour();
    TexturedQuad(Rectangle(x, y, x + (sx1 - sx0), y + (sy1 - sy0)), uv[0], uv[1], uv[2], uv[3]);
}

void DrawBitmapStretched(Bitmap* bitmap, float x, float y, float width, float height) {
    if (!bitmap) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    AlphaOnlyColour();
    BitmapQuad(*bitmap, Rectangle(x, y, x + width, y + height));
}

void DrawBitmapRotated(Bitmap* bitmap, float cx, float cy, float angle) {
    if (!bitmap) return;
    BindForDraw(RotatedTexture(*bitmap), Filter::kLinear);
    AlphaOnlyColour();
    const float hw = static_cast<float>(bitmap->width) * 0.5f, hh = static_cast<float>(bitmap->height) * 0.5f;
    BitmapQuad(*bitmap, Rotated(cx, cy, hw, hh, angle));
}

void DrawBitmapRotatedColor(Bitmap* bitmap, float cx, float cy, float angle) {
    if (!bitmap) return;
    BindForDraw(RotatedTexture(*bitmap), Filter::kLinear);
    DrawColour();
    const float hw = static_cast<float>(bitmap->width) * 0.5f, hh = static_cast<float>(bitmap->height) * 0.5f;
    BitmapQuad(*bitmap, Rotated(cx, cy, hw, hh, angle));
}

void DrawBitmapRotatedScaled(Bitmap* bitmap, float cx, float cy, float angle, float scale) {
    if (!bitmap) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    AlphaOnlyColour();
    const float hw = static_cast<float>(bitmap->width) * scale * 0.5f;
    const float hh = static_cast<float>(bitmap->height) * scale * 0.5f;
    BitmapQuad(*bitmap, Rotated(cx, cy, hw, hh, angle));
}

void DrawBitmapQuad(Bitmap* bitmap, const float* p) {
    if (!bitmap || !p) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    DrawColour();
    BitmapQuad(*bitmap, Corners{{p[0], p[2], p[4], p[6]}, {p[1], p[3], p[5], p[7]}});
}

void DrawBitmapQuadColors(Bitmap* bitmap, const float* p, const int8_t* colors) {
    if (!bitmap || !p || !colors) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    const BitmapHwData& hw = bitmap->hw_data;
    const float u[4] = {hw.u0, hw.u1, hw.u1, hw.u0}, v[4] = {hw.v0, hw.v0, hw.v1, hw.v1};
    gl::Begin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        gl::Color4bv(reinterpret_cast<const GLbyte*>(colors + 4 * k));  // 127 is full intensity
        gl::TexCoord2f(u[k], v[k]);
        gl::Vertex2f(p[2 * k], p[2 * k + 1]);
    }
    gl::End();
}

void DrawBitmapBeam(Bitmap* bitmap, const float* p0, const float* p1, float width) {
    if (!bitmap || !p0 || !p1) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    DrawColour();
    BitmapQuad(*bitmap, Band(p0, p1, width));
}

void DrawBitmapBeamColors(Bitmap* bitmap, const float* p0, const float* p1, float width, const float* c0,
                          const float* c1) {
    if (!bitmap || !p0 || !p1 || !c0 || !c1) return;
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    const Corners c = Band(p0, p1, width);
    const BitmapHwData& hw = bitmap->hw_data;
    const float u[4] = {hw.u0, hw.u1, hw.u1, hw.u0}, v[4] = {hw.v0, hw.v0, hw.v1, hw.v1};
    gl::Begin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        if (k == 0) gl::Color4fv(c1);  // the two p1 corners
        if (k == 2) gl::Color4fv(c0);  // the two p0 corners
        gl::TexCoord2f(u[k], v[k]);
        gl::Vertex2f(c.x[k], c.y[k]);
    }
    gl::End();
}

uint8_t CopyScreenToBitmap(Bitmap* bitmap, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h) {
    // Without a texture there is nothing to copy into (and no size to take coordinates from).
    if (!bitmap || bitmap->hw_data.texture == 0 || bitmap->hw_data.tex_width <= 0 || bitmap->hw_data.tex_height <= 0)
        return 0;
    gl::Enable(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, bitmap->hw_data.texture);
    gl::CopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, host.params.height - sy - h, w, h);
    // The copied rows are bottom-up: the top edge of every quad takes the larger v.
    bitmap->hw_data.u0 = 0.0f;
    bitmap->hw_data.v1 = 0.0f;
    bitmap->hw_data.v0 = static_cast<float>(bitmap->height) / static_cast<float>(bitmap->hw_data.tex_height);
    bitmap->hw_data.u1 = static_cast<float>(bitmap->width) / static_cast<float>(bitmap->hw_data.tex_width);
    return 1;
}

void DrawBitmapCombined(Bitmap* bitmap, Bitmap* second, float x, float y) {
    if (!bitmap || !second || !gl_state.multitexture) return;  // it needs two texture units
    gl::Disable(GL_BLEND);
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    BindForDraw(second->hw_data.texture, Filter::kLinear);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);  // set twice, the second stays
    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    BindForDraw(bitmap->hw_data.texture, Filter::kLinear);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    DrawColour();
    // Coordinates go through unit 0's set only; unit 1 samples where it last was.
    BitmapQuad(*bitmap, Rectangle(x, y, x + static_cast<float>(bitmap->width), y + static_cast<float>(bitmap->height)));
    gl::Disable(GL_TEXTURE_2D);
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

}  // namespace opengl
