// The OpenGL services of the table: the installer, the 2D state, texture uploads with
// their border and memory total, bitmap creation and loading, the render-target choice,
// colour, alpha and blend state, rectangle fills and lines.
#include <cstdlib>
#include <cstring>

#include "base/host.h"
#include "base/log.h"
#include "gfx/gfx_services.h"
#include "gl/gl_backend.h"
#include "gl/gl_internal.h"
#include "video/software_services.h"

namespace {

constexpr GLenum kBlendFactors[6] = {GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA};

// The staging image of a bitmap: its pixels at texel (1, 1) with red and blue exchanged,
// a one-texel border repeating the nearest edge pixel, zero beyond.
void FillStaging(const Bitmap& b, uint32_t* texels, int32_t tex_width) {
    const int32_t w = b.width, h = b.height;
    const auto at = [&](int32_t x, int32_t y) -> uint32_t& {
        return texels[static_cast<size_t>(y) * static_cast<size_t>(tex_width) + static_cast<size_t>(x)];
    };
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = b.pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = 0; x < w; ++x) at(x + 1, y + 1) = SwapRedBlue(row[x]);
    }
    for (int32_t r = 0; r <= h + 1; ++r) {  // columns first, so the corners repeat the corner pixels
        at(0, r) = at(1, r);
        at(w + 1, r) = at(w, r);
    }
    for (int32_t k = 0; k <= w + 1; ++k) {
        at(k, 0) = at(k, 1);
        at(k, h + 1) = at(k, h);
    }
}

}  // namespace

int32_t PowerOfTwoAtLeast(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

void InstallGLServices() {
    CoreInterface& t = core_interface;
    t.ReInitVideo = opengl::ReInitVideo;
    t.CreateBitmap = opengl::CreateBitmap;
    t.LoadBitmap = opengl::LoadBitmap;
    t.LoadFont = opengl::LoadFont;
    t.UploadBitmap = UploadBitmap;
    t.UploadFont = UploadFont;
    t.SetRenderTarget = opengl::SetRenderTarget;
    t.CopyScreenToBitmap = opengl::CopyScreenToBitmap;
    t.FillRect = opengl::FillRect;
    t.SetBlendMode = opengl::SetBlendMode;
    t.SetBlendPreset = opengl::SetBlendPreset;
    t.SetAlpha = opengl::SetAlpha;
    t.SetColor = opengl::SetColor;
    t.DrawBitmap = opengl::DrawBitmap;
    t.DrawBitmapRegion = opengl::DrawBitmapRegion;
    t.DrawBitmapF = opengl::DrawBitmapF;
    t.DrawBitmapRegionF = opengl::DrawBitmapRegionF;
    t.DrawBitmapRotated = opengl::DrawBitmapRotated;
    t.DrawBitmapRotatedColor = opengl::DrawBitmapRotatedColor;
    t.DrawBitmapStretched = opengl::DrawBitmapStretched;
    t.DrawBitmapRotatedScaled = opengl::DrawBitmapRotatedScaled;
    t.DrawBitmapQuad = opengl::DrawBitmapQuad;
    t.DrawBitmapQuadColors = opengl::DrawBitmapQuadColors;
    t.DrawBitmapBeam = opengl::DrawBitmapBeam;
    t.DrawBitmapBeamColors = opengl::DrawBitmapBeamColors;
    t.DrawLine = opengl::DrawLine;
    t.DrawBitmapCombined = opengl::DrawBitmapCombined;
}

void Setup2DState(int32_t width, int32_t height, GlOrientation orientation) {
    gl::Viewport(0, 0, width, height);
    gl::Disable(GL_FOG);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    if (orientation == GlOrientation::kTopDown)
        gl::Ortho(0.0, width, height, 0.0, -1.0, 1.0);
    else
        gl::Ortho(0.0, width, 0.0, height, -1.0, 1.0);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_STENCIL_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_LIGHTING);
    gl::Enable(GL_ALPHA_TEST);  // its comparison stays at OpenGL's default, which passes everything
    gl::Enable(GL_BLEND);
    gl::Enable(GL_TEXTURE_2D);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (gl_state.multitexture) {
        gl::ActiveTextureARB(GL_TEXTURE1_ARB);
        // Unit 1 is enabled with no image bound, so it passes colours through until a
        // combined draw binds one (and that draw disables it again afterwards).
        gl::BindTexture(GL_TEXTURE_2D, 0);
        gl::Enable(GL_TEXTURE_2D);
        gl::ActiveTextureARB(GL_TEXTURE0_ARB);
        gl::Enable(GL_TEXTURE_2D);
    }
}

void UploadBitmap(Bitmap* bitmap) {
    if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return;
    // A render target's texture is its framebuffer's image; its pixels are never drawn.
    if (bitmap->render_target) return;
    const int32_t tex_width = PowerOfTwoAtLeast(bitmap->width + 2);
    const int32_t tex_height = PowerOfTwoAtLeast(bitmap->height + 2);
    if (gl_state.max_texture_size > 0 && (tex_width > gl_state.max_texture_size || tex_height > gl_state.max_texture_size)) {
        Log("WARNING: bitmap '%s' %dx%d needs a %dx%d texture, above the maximum %d: drawn without it\n",
            bitmap->name ? bitmap->name : "", bitmap->width, bitmap->height, tex_width, tex_height,
            static_cast<int>(gl_state.max_texture_size));
        DeleteBitmapTexture(bitmap);
        return;
    }
    // The staging buffer first: when it cannot be had, the record keeps its old texture.
    auto* texels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(tex_width) * static_cast<size_t>(tex_height), 4u));
    if (!texels) {
        Log("ERROR: out of memory for the %dx%d texture of bitmap '%s'\n", tex_width, tex_height,
            bitmap->name ? bitmap->name : "");
        return;
    }
    DeleteBitmapTexture(bitmap);  // never updated in place: the old one goes
    AddTextureMemory(static_cast<int64_t>(tex_width) * tex_height * 4);
    bitmap->hw_data.tex_width = tex_width;
    bitmap->hw_data.tex_height = tex_height;
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    FillStaging(*bitmap, texels, tex_width);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex_width, tex_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    std::free(texels);
    bitmap->hw_data.texture = texture;
    bitmap->hw_data.u0 = 1.0f / static_cast<float>(tex_width);
    bitmap->hw_data.v0 = 1.0f / static_cast<float>(tex_height);
    bitmap->hw_data.u1 = static_cast<float>(bitmap->width + 1) / static_cast<float>(tex_width);
    bitmap->hw_data.v1 = static_cast<float>(bitmap->height + 1) / static_cast<float>(tex_height);
}

namespace opengl {

Bitmap* CreateBitmap(const char* name, int32_t width, int32_t height, uint32_t flags) {
    if (flags & QUO_GL_RENDER_TARGET) return CreateRenderTarget(name, width, height);
    Bitmap* bitmap = ::CreateBitmap(name, width, height, flags);
    core_interface.UploadBitmap(bitmap);
    return bitmap;
}

Bitmap* LoadBitmap(const char* name) {
    Bitmap* bitmap = ::LoadBitmap(name);
    if (bitmap && bitmap->hw_data.texture == 0) UploadBitmap(bitmap);
    return bitmap;
}

Font* LoadFont(const char* name) {
    Font* font = ::LoadFont(name);
    if (font && !font->atlas.pixels) UploadFont(font);
    return font;
}

uint8_t SetRenderTarget(Bitmap* bitmap, uint32_t flags) {
    if (flags & QUO_GL_RENDER_TARGET) return MakeTargetCurrent(bitmap) ? 1 : 0;
    if (bitmap) {
        // Drawing goes into the bitmap's pixels through the software services from here on;
        // OpenGL's record stays the running one (only the services change).
        InstallSoftwareServices();
        // OpenGL still runs: a restart from here must take it down, not the surface device.
        core_interface.ReInitVideo = opengl::ReInitVideo;
        return core_interface.SetRenderTarget(bitmap, flags);
    }
    InstallGLServices();
    return 1;
}

void SetColor(float red, float green, float blue) {
    gl_state.draw_rgba[0] = red;
    gl_state.draw_rgba[1] = green;
    gl_state.draw_rgba[2] = blue;
}

// Clamped to 0..1; not a number gives 0, as in software.
void SetAlpha(float alpha) { gl_state.draw_rgba[3] = !(alpha >= 0.0f) ? 0.0f : (alpha > 1.0f ? 1.0f : alpha); }

uint8_t SetBlendMode(int32_t source, int32_t destination) {
    if (source < 0 || source > 5 || destination < 0 || destination > 5) return 0;
    gl::BlendFunc(kBlendFactors[source], kBlendFactors[destination]);
    return 1;
}

uint8_t SetBlendPreset(int32_t preset) {
    switch (preset) {
    case 0: gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case 1: gl::BlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 2: gl::BlendFunc(GL_ZERO, GL_SRC_COLOR); break;  // multiplies, unlike the software preset 2
    default: break;
    }
    return 1;
}

void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    const float* c = gl_state.draw_rgba;
    if (width == host.params.width && height == host.params.height && c[3] == 1.0f) {
        // Deliberate: docs/deliberate-behaviours.md#fill-is-clear
        // A full-screen opaque fill is a clear: position and blend function do not apply.
        gl::ClearColor(c[0], c[1], c[2], 1.0f);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        return;
    }
    gl::Disable(GL_TEXTURE_2D);  // stays off: every textured draw enables it again
    gl::Color4f(c[0], c[1], c[2], c[3]);
    gl::Begin(GL_QUADS);
    const int64_t x1 = int64_t{x} + width, y1 = int64_t{y} + height;  // integer sums, then floats
    gl::Vertex2f(static_cast<float>(x), static_cast<float>(y));
    gl::Vertex2f(static_cast<float>(x1), static_cast<float>(y));
    gl::Vertex2f(static_cast<float>(x1), static_cast<float>(y1));
    gl::Vertex2f(static_cast<float>(x), static_cast<float>(y1));
    gl::End();
}

void DrawLine(int32_t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const float* c = gl_state.draw_rgba;
    gl::Disable(GL_TEXTURE_2D);
    gl::Color4f(c[0], c[1], c[2], c[3]);
    gl::Begin(GL_LINES);
    gl::Vertex2f(static_cast<float>(x0), static_cast<float>(y0));
    gl::Vertex2f(static_cast<float>(x1), static_cast<float>(y1));
    gl::End();
}

}  // namespace opengl
