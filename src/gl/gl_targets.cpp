// Extensions and off-screen render targets: the multitexture and framebuffer entry
// points, render targets as framebuffer objects with a texture attachment, and the
// context switches that give the screen and every target their own state.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "base/module_params.h"
#include "gfx/bitmap_table.h"
#include "gfx/gfx_services.h"
#include "gl/gl_backend.h"
#include "gl/gl_internal.h"

namespace {

// The limit is 2^28 = 268,435,456 pixels, which at 4 bytes each makes a pixel buffer of at most 1
// GiB in CreateRenderTarget. 16384x16384 is exactly the limit and still passes.
constexpr int64_t kMaxTargetPixels = int64_t{1} << 28;

// The capabilities each context keeps of its own, one bit each.
constexpr GLenum kSavedCapabilities[] = {GL_BLEND,   GL_TEXTURE_2D, GL_ALPHA_TEST, GL_DEPTH_TEST,  GL_CULL_FACE,
                                         GL_LIGHTING, GL_FOG,       GL_STENCIL_TEST, GL_SCISSOR_TEST};

// A null answer from OpenGL becomes a string strstr can search, so callers need no null test.
const char* Extensions() {
    const GLubyte* s = gl::GetString(GL_EXTENSIONS);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The entry is overwritten even when the lookup fails. A missing function therefore leaves null,
// which DetectGLExtensions tests for.
template <typename Entry>
bool Resolve(Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(SysGlGetProcAddress(name));
    return entry != nullptr;
}

// The window system hands out an entry for every name, so the framebuffer entries are
// taken only where the implementation says it has them: core names from OpenGL 3.0 or
// ARB_framebuffer_object, the EXT names from EXT_framebuffer_object.
void ResolveFramebufferEntries(GlEntryPoints& t) {
    const GLubyte* version = gl::GetString(GL_VERSION);
    const bool core = (version && version[0] >= '3' && version[0] <= '9') ||
                      std::strstr(Extensions(), "ARB_framebuffer_object") != nullptr;
    const char* suffix = core ? "" : (std::strstr(Extensions(), "EXT_framebuffer_object") ? "EXT" : nullptr);
    if (!suffix) return;
    char name[64];
    const auto named = [&](const char* base) {
        std::snprintf(name, sizeof name, "%s%s", base, suffix);
        return name;
    };
    Resolve(t.glGenFramebuffers, named("glGenFramebuffers"));
    Resolve(t.glDeleteFramebuffers, named("glDeleteFramebuffers"));
    Resolve(t.glBindFramebuffer, named("glBindFramebuffer"));
    Resolve(t.glFramebufferTexture2D, named("glFramebufferTexture2D"));
    Resolve(t.glCheckFramebufferStatus, named("glCheckFramebufferStatus"));
    Resolve(t.glBlitFramebuffer, named("glBlitFramebuffer"));
}

// The blend factors in force: asked as OpenGL 1.4, ES 2 and WebGL name them, or by the
// OpenGL 1.1 names where the newer ones are refused (WebGL knows only the newer).
void GetBlendFactors(GLint& src, GLint& dst) {
    constexpr GLenum kBlendSrcRgb = 0x80C9, kBlendDstRgb = 0x80C8;
    DiscardGlErrors();  // only the queries' own errors count
    gl::GetIntegerv(kBlendSrcRgb, &src);
    gl::GetIntegerv(kBlendDstRgb, &dst);
    if (gl::GetError() == GL_NO_ERROR) return;
    gl::GetIntegerv(GL_BLEND_SRC, &src);
    gl::GetIntegerv(GL_BLEND_DST, &dst);
}

void CaptureContext(GlContextRecord& r) {
    GetBlendFactors(r.blend_src, r.blend_dst);
    gl::GetIntegerv(GL_VIEWPORT, r.viewport);
    gl::GetFloatv(GL_PROJECTION_MATRIX, r.projection);
    gl::GetFloatv(GL_MODELVIEW_MATRIX, r.modelview);
    gl::GetIntegerv(GL_MATRIX_MODE, &r.matrix_mode);
    gl::GetFloatv(GL_COLOR_CLEAR_VALUE, r.clear_color);
    r.enabled = 0;
    for (size_t i = 0; i < sizeof kSavedCapabilities / sizeof kSavedCapabilities[0]; ++i)
        if (gl::IsEnabled(kSavedCapabilities[i])) r.enabled = static_cast<uint16_t>(r.enabled | (1u << i));
    r.fresh = false;
}

// A context that was never left starts from OpenGL's initial state.
void ApplyContext(const GlContextRecord& r, int32_t width, int32_t height) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
    // The real context is shared, so it still holds the values of the record just left. The
    // initial state must be set explicitly, and only this branch uses width and height.
    if (r.fresh) {
        gl::BlendFunc(GL_ONE, GL_ZERO);
        gl::Viewport(0, 0, width, height);
        gl::MatrixMode(GL_PROJECTION);
        gl::LoadIdentity();
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        gl::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        for (GLenum cap : kSavedCapabilities) gl::Disable(cap);
        return;
    }
    gl::BlendFunc(static_cast<GLenum>(r.blend_src), static_cast<GLenum>(r.blend_dst));
    gl::Viewport(r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3]);
    // LoadMatrixf acts on the matrix mode in force, so each matrix needs its mode set first, and
    // the saved mode can only be restored after both.
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadMatrixf(r.projection);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadMatrixf(r.modelview);
    gl::MatrixMode(static_cast<GLenum>(r.matrix_mode));
    gl::ClearColor(r.clear_color[0], r.clear_color[1], r.clear_color[2], r.clear_color[3]);
    for (size_t i = 0; i < sizeof kSavedCapabilities / sizeof kSavedCapabilities[0]; ++i) {
        if (r.enabled & (1u << i))
            gl::Enable(kSavedCapabilities[i]);
        else
            gl::Disable(kSavedCapabilities[i]);
    }
}

// Leaves the context in force (its state saved) and enters another.
void SwitchContext(GlContextRecord* to, int32_t width, int32_t height) {
    // The old state has to be captured before ApplyContext overwrites it. With no active record
    // nothing is saved; entering the record already in force costs no OpenGL call.
    if (gl_state.active == to) return;
    if (gl_state.active) CaptureContext(*gl_state.active);
    ApplyContext(*to, width, height);
    gl_state.active = to;
}

// The size matters only while the screen's record is fresh; after that its saved viewport is
// restored.
void SwitchToScreen() { SwitchContext(&gl_state.screen, host.params.width, host.params.height); }

GlRenderTarget* TargetOf(const Bitmap* b) { return b ? static_cast<GlRenderTarget*>(b->hw_data.hglrc) : nullptr; }

// A texture of the size with linear filters, and a framebuffer drawing into it.
// Without framebuffer objects, or when the framebuffer is not complete, only the
// texture name remains.
GLuint BuildTargetBuffer(int32_t width, int32_t height, GLuint* texture) {
    // The texture name reaches the caller through the pointer even when the result is 0, and the
    // new texture is left bound to GL_TEXTURE_2D.
    gl::GenTextures(1, texture);
    gl::BindTexture(GL_TEXTURE_2D, *texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!gl_state.render_targets_available || width > gl_state.max_texture_size || height > gl_state.max_texture_size)
        return 0;
    // The null data pointer reserves storage without filling it, so the image is undefined until
    // ClearNewTarget clears it.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    gl::GenFramebuffers(1, &framebuffer);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The binding above went round SwitchContext, so the framebuffer of the active record is bound
    // again; otherwise later drawing would land in the new target.
    gl::BindFramebuffer(GL_FRAMEBUFFER, gl_state.active ? gl_state.active->framebuffer : 0);
    if (!complete && framebuffer != 0) {
        gl::DeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    return framebuffer;
}

// The new target's first state: its 2D projection and an opaque magenta image.
void ClearNewTarget(GlRenderTarget& rt) {
    // The record is fresh here, so this switch applies the initial state. The projection and clear
    // colour set next are saved into the record when SwitchToScreen leaves it.
    SwitchContext(&rt.context, rt.width, rt.height);
    Setup2DState(rt.width, rt.height, GlOrientation::kBottomUp);
    // Deliberate: docs/deliberate-behaviours.md#target-magenta
    gl::ClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    // Back to the screen's context (current_gl_target stays as it was).
    SwitchToScreen();
}

}  // namespace

void DetectGLExtensions() {
    GlEntryPoints& t = gl_entry_points;
    if (std::strstr(Extensions(), "ARB_multitexture")) {
        // In this order, stopping at the first one that is missing.
        (void)(Resolve(t.glMultiTexCoord1fARB, "glMultiTexCoord1fARB") &&
               Resolve(t.glMultiTexCoord2fARB, "glMultiTexCoord2fARB") &&
               Resolve(t.glMultiTexCoord1fvARB, "glMultiTexCoord1fvARB") &&
               Resolve(t.glMultiTexCoord2fvARB, "glMultiTexCoord2fvARB") &&
               Resolve(t.glActiveTextureARB, "glActiveTextureARB") &&
               Resolve(t.glClientActiveTextureARB, "glClientActiveTextureARB"));
    }
    gl_state.multitexture = t.glActiveTextureARB != nullptr;
    ResolveFramebufferEntries(t);
    const bool available = t.glGenFramebuffers && t.glBindFramebuffer && t.glFramebufferTexture2D &&
                           t.glCheckFramebufferStatus && t.glDeleteFramebuffers;
    gl_state.render_targets_available = available ? 1 : 0;
    SetRenderTargetsAvailable(gl_state.render_targets_available);
}

// Makes no OpenGL call: it only declares that the context now current is the screen's and still in
// its initial state.
void ActivateScreenContext() {
    gl_state.screen = GlContextRecord{};
    gl_state.active = &gl_state.screen;
}

// Returns null when the name is already in the table or no record is free. A null name skips the
// duplicate check and is stored as "-", so several such records can exist.
Bitmap* TakeNamedRecord(const char* name) {
    if (name && FindBitmap(name)) return nullptr;
    int32_t index = 0;
    while (index < cache_area.bitmap_count && cache_area.bitmaps[index].name != nullptr) ++index;
    if (index >= kBitmapTableSize) {
        // The table is full: the caller then answers as LoadBitmap does (its warning, record 0).
        return nullptr;
    }
    // A nameless record inside the used range is taken first, and the count grows only when there
    // is none. With 5 records and number 2 free, 2 is reused and the count stays 5; with none
    // free, record 5 is taken and the count becomes 6.
    if (index == cache_area.bitmap_count) cache_area.bitmap_count = index + 1;
    Bitmap* record = &cache_area.bitmaps[index];
    *record = Bitmap{};
    record->name = CopyName(name ? name : "-");
    return record;
}

Bitmap* CreateRenderTarget(const char* name, int32_t width, int32_t height) {
    // An existing name is returned unchanged whatever size is asked (LoadBitmap finds
    // it); only a new target's size is checked.
    const auto load_bitmap = [name] { return core_interface.LoadBitmap ? core_interface.LoadBitmap(name) : nullptr; };
    if (name && FindBitmap(name)) return load_bitmap();
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxTargetPixels) {
        Log("ERROR: render target '%s' refused the size %dx%d\n", name ? name : "-", width, height);
        return nullptr;
    }
    Bitmap* b = TakeNamedRecord(name);
    if (!b) return load_bitmap();  // a full table answers as LoadBitmap does
    b->codec_owned = b->has_alpha = b->mask_alpha = 0;
    b->width = width;
    b->height = height;
    b->render_target = 1;
    b->pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u));
    Log("Creating GL PBuffer.\n");
    Log("Requested %dx%d\n", width, height);
    if (!gl_state.gl_hdc) Log("dwglGetCurrentDC () failed\n");
    GlPixelFormat format;
    if (gl_state.render_targets_available) {
        format.red_bits = format.green_bits = format.blue_bits = format.alpha_bits = 8;
        format.color_bits = 32;
    } else {
        Log("wglChoosePixelFormatARB failed.\n");
    }
    Log("Got pixel format ");
    LogPixelFormat(format);
    GLuint texture = 0;
    const GLuint framebuffer = BuildTargetBuffer(width, height, &texture);
    if (framebuffer == 0) Log("hbuf==0\n");
    b->hw_data.pbuffer = reinterpret_cast<void*>(static_cast<uintptr_t>(framebuffer));
    b->hw_data.hdc = framebuffer ? gl_state.gl_hdc : nullptr;
    if (!b->hw_data.hdc) Log("hpbufdc==0\n");
    GlRenderTarget* rt = b->hw_data.hdc ? new GlRenderTarget : nullptr;
    if (!rt) Log("hpbufglrc==0\n");
    b->hw_data.hglrc = rt;
    const int32_t actual_w = rt ? width : 0, actual_h = rt ? height : 0;
    Log("Created pbuffer %dx%d\n", actual_w, actual_h);
    if (rt) {
        rt->context.framebuffer = framebuffer;
        rt->texture = texture;
        rt->width = actual_w;
        rt->height = actual_h;
        ClearNewTarget(*rt);
    }
    gl::Enable(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    b->hw_data.texture = texture;
    b->hw_data.tex_width = actual_w;
    b->hw_data.tex_height = actual_h;
    b->hw_data.u0 = b->hw_data.v0 = 0.0f;
    b->hw_data.u1 = b->hw_data.v1 = 1.0f;
    return b;
}

// Null selects the screen and succeeds even without a rendering context. False means the bitmap is
// no usable target, and the current one then stays in force.
bool MakeTargetCurrent(Bitmap* bitmap) {
    if (!bitmap) {
        // The target's image is its texture's already; binding it keeps the old order.
        if (gl_state.current_gl_target && gl_state.current_gl_target->render_target)
            gl::BindTexture(GL_TEXTURE_2D, gl_state.current_gl_target->hw_data.texture);
        if (!gl_state.gl_hrc)
            Log("Unable to dwglMakeCurrent (gl_hdc, gl_hrc)\n");
        else
            SwitchToScreen();  // the screen keeps its own 2D state: nothing is set up again
        gl_state.current_gl_target = nullptr;
        return true;
    }
    GlRenderTarget* rt = TargetOf(bitmap);
    // After ForgetRenderTargetBuffers pbuffer is null, so a target is refused here until
    // RebuildRenderTarget gives it a new framebuffer.
    if (!bitmap->render_target || !bitmap->hw_data.pbuffer || !bitmap->hw_data.hdc || !rt) return false;
    if (rt->context.framebuffer == 0 || !gl_state.gl_hrc)
        Log("Unable to dwglMakeCurrent ((HDC)bm->hw_data.hdc, (HGLRC)bm->hw_data.hglrc)\n");
    else
        SwitchContext(&rt->context, rt->width, rt->height);
    gl_state.current_gl_target = bitmap;
    // Runs after the switch so that the projection goes into this target's state and not into that
    // of the context just left.
    Setup2DState(bitmap->width, bitmap->height, GlOrientation::kBottomUp);
    return true;
}

// Frees the framebuffer and the GlRenderTarget but leaves the bitmap's texture, pixels and table
// record alone.
void DestroyRenderTarget(Bitmap* bitmap) {
    GlRenderTarget* rt = TargetOf(bitmap);
    if (!rt) return;
    // Releasing the target in force returns drawing to the screen.
    if (gl_state.active == &rt->context) {
        // The switch must come before the delete: SwitchContext saves into the active record,
        // which lies inside rt. Without a rendering context the pointer is just dropped, so it
        // cannot outlive the record.
        if (gl_state.gl_hrc)
            SwitchToScreen();
        else
            gl_state.active = nullptr;
    }
    if (gl_state.current_gl_target == bitmap) gl_state.current_gl_target = nullptr;
    if (rt->context.framebuffer != 0) gl::DeleteFramebuffers(1, &rt->context.framebuffer);
    delete rt;
    bitmap->hw_data.pbuffer = nullptr;
    bitmap->hw_data.hdc = nullptr;
    bitmap->hw_data.hglrc = nullptr;
}

// Makes no OpenGL calls and keeps each GlRenderTarget allocated, so hglrc still marks the bitmap
// and RebuildRenderTarget can reuse it. ShutdownOpenGL calls it before deleting the context.
void ForgetRenderTargetBuffers() {
    for (int32_t i = 0; i < cache_area.bitmap_count && i < kBitmapTableSize; ++i) {
        Bitmap& b = cache_area.bitmaps[i];
        GlRenderTarget* rt = b.name && b.render_target ? TargetOf(&b) : nullptr;
        if (!rt) continue;
        // The framebuffer goes with the context; the record waits for the next start.
        rt->context = GlContextRecord{};
        rt->texture = 0;
        b.hw_data.pbuffer = nullptr;
    }
}

// True says only that the bitmap is a render target; a failed framebuffer shows as a null pbuffer
// and texture size 0.
bool RebuildRenderTarget(Bitmap* bitmap) {
    if (!bitmap || !bitmap->render_target) return false;
    GlRenderTarget* rt = TargetOf(bitmap);
    // The old name is dropped without being deleted, so the texture must already have been
    // released, as ReleaseAllTextures does on shutdown.
    bitmap->hw_data.texture = 0;
    GLuint texture = 0;
    const GLuint framebuffer = BuildTargetBuffer(bitmap->width, bitmap->height, &texture);
    if (framebuffer == 0) {
        Log("hbuf==0\n");
    } else {
        if (!rt) rt = new GlRenderTarget;
        // Resetting the record makes it fresh, so ClearNewTarget starts from the initial state and
        // not from values saved earlier. The rebuilt image is plain magenta; the former picture is
        // not restored.
        rt->context = GlContextRecord{};
        rt->context.framebuffer = framebuffer;
        rt->texture = texture;
        rt->width = bitmap->width;
        rt->height = bitmap->height;
        ClearNewTarget(*rt);
    }
    bitmap->hw_data.pbuffer = reinterpret_cast<void*>(static_cast<uintptr_t>(framebuffer));
    bitmap->hw_data.hdc = framebuffer && rt ? gl_state.gl_hdc : nullptr;
    // After a failure an existing rt is kept here while pbuffer and hdc are null, so the target is
    // unusable but a later rebuild can still take it up.
    bitmap->hw_data.hglrc = rt;
    bitmap->hw_data.texture = texture;
    bitmap->hw_data.tex_width = framebuffer ? bitmap->width : 0;
    bitmap->hw_data.tex_height = framebuffer ? bitmap->height : 0;
    bitmap->hw_data.u0 = bitmap->hw_data.v0 = 0.0f;
    bitmap->hw_data.u1 = bitmap->hw_data.v1 = 1.0f;
    return true;
}
