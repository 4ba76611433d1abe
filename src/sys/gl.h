// The OpenGL side of the OS layer: the system OpenGL library bound at run time with its
// 336 OpenGL 1.1 entry points and the extension entry points in one table, guarded calls
// through that table, the context on the main window, buffer swaps and the display mode.
#pragma once
#if defined(_WIN32) && !defined(APIENTRY)
// mingw's GL/gl.h pulls in <windows.h> unless these two are defined; the entry points of
// opengl32.dll are __stdcall (which only 32-bit Windows tells apart from the C convention).
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#define QUOLA_GL_UNDEF_WIN_MACROS
#endif
#include <GL/gl.h>  // types and constants only: nothing links against OpenGL
#include <GL/glext.h>
#ifndef GLAPIENTRY
#define GLAPIENTRY __stdcall
#endif
#ifdef QUOLA_GL_UNDEF_WIN_MACROS
#undef APIENTRY
#undef WINGDIAPI
#undef QUOLA_GL_UNDEF_WIN_MACROS
#endif

#include <cstdint>
#include <string>
#include <vector>

// The library the back-end binds: "libGL.so.1", or "opengl32.dll" on Windows.
extern const char* const kGlLibraryName;
inline constexpr int kGl11EntryPoints = 336;

// The entry-point table: one pointer per entry point, null ("empty") when the library
// does not export it. Extension entries are resolved once a context exists.
struct GlEntryPoints {
#define QGL_VOID(name, params, args) void(GLAPIENTRY* gl##name) params = nullptr;
#define QGL_RET(ret, name, params, args) ret(GLAPIENTRY* gl##name) params = nullptr;
#include "sys/gl_functions.inc"
#undef QGL_VOID
#undef QGL_RET
    // ARB_multitexture.
    void(GLAPIENTRY* glMultiTexCoord1fARB)(GLenum target, GLfloat s) = nullptr;
    void(GLAPIENTRY* glMultiTexCoord2fARB)(GLenum target, GLfloat s, GLfloat t) = nullptr;
    void(GLAPIENTRY* glMultiTexCoord1fvARB)(GLenum target, const GLfloat* v) = nullptr;
    void(GLAPIENTRY* glMultiTexCoord2fvARB)(GLenum target, const GLfloat* v) = nullptr;
    void(GLAPIENTRY* glActiveTextureARB)(GLenum texture) = nullptr;
    void(GLAPIENTRY* glClientActiveTextureARB)(GLenum texture) = nullptr;
    // Framebuffer objects (the off-screen render targets of this platform).
    void(GLAPIENTRY* glGenFramebuffers)(GLsizei n, GLuint* framebuffers) = nullptr;
    void(GLAPIENTRY* glDeleteFramebuffers)(GLsizei n, const GLuint* framebuffers) = nullptr;
    void(GLAPIENTRY* glBindFramebuffer)(GLenum target, GLuint framebuffer) = nullptr;
    void(GLAPIENTRY* glFramebufferTexture2D)(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                             GLint level) = nullptr;
    GLenum(GLAPIENTRY* glCheckFramebufferStatus)(GLenum target) = nullptr;
    void(GLAPIENTRY* glBlitFramebuffer)(GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1, GLint dst_x0,
                                        GLint dst_y0, GLint dst_x1, GLint dst_y1, GLbitfield mask,
                                        GLenum filter) = nullptr;
};
extern GlEntryPoints gl_entry_points;

// Guarded calls: gl::Begin(GL_QUADS) calls the table's glBegin, or does nothing (and
// returns zero) when the entry is empty. Engine code calls OpenGL only through these.
namespace gl {
#define QGL_VOID(name, params, args) \
    inline void name params {        \
        if (gl_entry_points.gl##name) gl_entry_points.gl##name args; \
    }
#define QGL_RET(ret, name, params, args) \
    inline ret name params {             \
        return gl_entry_points.gl##name ? gl_entry_points.gl##name args : static_cast<ret>(0); \
    }
#include "sys/gl_functions.inc"
QGL_VOID(MultiTexCoord1fARB, (GLenum target, GLfloat s), (target, s))
QGL_VOID(MultiTexCoord2fARB, (GLenum target, GLfloat s, GLfloat t), (target, s, t))
QGL_VOID(MultiTexCoord1fvARB, (GLenum target, const GLfloat* v), (target, v))
QGL_VOID(MultiTexCoord2fvARB, (GLenum target, const GLfloat* v), (target, v))
QGL_VOID(ActiveTextureARB, (GLenum texture), (texture))
QGL_VOID(ClientActiveTextureARB, (GLenum texture), (texture))
QGL_VOID(GenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers))
QGL_VOID(DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))
QGL_VOID(BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
QGL_VOID(FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),
         (target, attachment, textarget, texture, level))
QGL_RET(GLenum, CheckFramebufferStatus, (GLenum target), (target))
QGL_VOID(BlitFramebuffer,
         (GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1, GLint dst_x0, GLint dst_y0, GLint dst_x1,
          GLint dst_y1, GLbitfield mask, GLenum filter),
         (src_x0, src_y0, src_x1, src_y1, dst_x0, dst_y0, dst_x1, dst_y1, mask, filter))
#undef QGL_VOID
#undef QGL_RET
}  // namespace gl

// ---- Binding ----------------------------------------------------------------------
// Loads the library by name (the system's library search) and looks every OpenGL 1.1
// entry point up under its own name; a missing name leaves its entry empty. False, with
// nothing bound, when the library cannot be loaded.
bool SysGlBind(const char* file);
// Frees the library and empties every entry, the extension entries included.
void SysGlUnbind();
bool SysGlBound();
// The window system can make OpenGL windows (SDL's dummy driver, for one, cannot).
bool SysGlWindowSystemOffersOpenGL();
// How many of the 336 OpenGL 1.1 entries are filled.
int32_t SysGlBoundEntryCount();
// An extension entry point of the current context (null when unknown or no context).
void* SysGlGetProcAddress(const char* name);

// ---- Context on the main window ----------------------------------------------------
// What a pixel format holds, as asked for and as obtained.
struct GlPixelFormat {
    int32_t color_bits = 0;  // red + green + blue + alpha
    int32_t red_bits = 0, green_bits = 0, blue_bits = 0, alpha_bits = 0;
    int32_t depth_bits = 0;
    bool double_buffer = false;
};
// The attributes the main window's OpenGL surface is made with; set before the window
// is created (the window system chooses the surface's format then).
void SysGlRequestPixelFormat(const GlPixelFormat& requested);
// Creates an OpenGL context (compatibility profile: OpenGL 1.1 fixed function and
// immediate mode) on the main window and makes it current; obtained receives what the
// window's format holds (zeros when no context was made). Null on failure.
void* SysGlCreateContext(GlPixelFormat* obtained);
// Makes the context current on the main window; null makes no context current.
bool SysGlMakeCurrent(void* context);
void SysGlDeleteContext(void* context);
void* SysGlCurrentContext();
// Shows the frame drawn into the back buffer.
void SysGlSwapBuffers();
// The window's client area in screen coordinates and its client origin.
void SysGlClientGeometry(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom, int32_t& origin_x,
                         int32_t& origin_y);

// ---- Display mode ------------------------------------------------------------------
// Whether the display offers width x height at refresh Hz for full-screen use (tested,
// not applied). The colour depth is not a choice on this platform: the OpenGL surface
// is 8/8/8/8 whatever the desktop's depth.
bool SysGlTestFullscreenMode(int32_t width, int32_t height, int32_t bits, int32_t refresh);
// Switches the main window to full screen in that mode; refresh 0 keeps the display's
// own rate. When the display lists no width x height mode, the window covers the display
// at its own mode instead and *scaled is set (the caller scales the frame into it).
// False (nothing changed) when no mode at all can be set.
bool SysGlApplyFullscreenMode(int32_t width, int32_t height, int32_t bits, int32_t refresh, bool* scaled);
// Back to the desktop mode (the main window leaves full screen).
void SysGlRestoreDisplayMode();

// ---- Test double -------------------------------------------------------------------
// Stands in for what the platform answers: the library and context can fail, the
// implementation's strings, extension string and maximum texture size can be chosen and
// the 1024 x 1024 RGBA test image can be refused; full-screen modes are answered from
// a list of rates and never applied for real. Everything else runs on the real OpenGL.
struct GlDouble {
    bool fail_library = false;            // SysGlBind fails
    bool fail_context = false;            // SysGlCreateContext fails
    const char* vendor = nullptr;         // GL_VENDOR reported (null: the real one)
    const char* renderer = nullptr;       // GL_RENDERER reported
    const char* version = nullptr;        // GL_VERSION reported
    const char* extensions = nullptr;     // GL_EXTENSIONS reported (null: the real one)
    bool no_extensions = false;           // GL_EXTENSIONS gives null
    bool no_framebuffer_objects = false;  // the framebuffer entry points are unknown
    int32_t max_texture_size = -1;        // GL_MAX_TEXTURE_SIZE reported (-1: the real one)
    bool fail_large_textures = false;     // a 1024 x 1024 image raises GL_OUT_OF_MEMORY
    std::vector<uint32_t> refused_queries;  // glGetIntegerv names answered with GL_INVALID_ENUM
    std::vector<int32_t> accepted_rates;  // refresh rates the full-screen test passes
    bool refuse_apply = false;            // the full-screen mode switch is refused
    bool unlisted_size = false;           // the display lists no such size: served scaled
    std::vector<std::string> calls;       // "TestMode 640x480x32@75", "ApplyMode 640x480x32@60", "RestoreMode"
};
// Installs the double (null: the real platform). It takes effect at the next binding.
void SysGlSetDouble(GlDouble* stand_in);
GlDouble* SysGlCurrentDouble();
// Internal to the layer: wraps the bound table's entries the double answers for.
void SysGlApplyDouble(GlEntryPoints& table);
