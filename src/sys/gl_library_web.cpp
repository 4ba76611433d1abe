// OpenGL in a browser page: WebGL through Emscripten's OpenGL 1.1 emulation, linked into
// the page, its entry points looked up through SDL. A name the emulation lacks comes back
// null (multitexture coordinates, framebuffer blits), so the host takes its fallbacks;
// glColor4bv, which the emulation does not offer, is made from glColor4f here.
#include "sys/gl_library.h"

#include <SDL.h>

#include <cstring>

#include "sys/gl.h"

const char* const kGlLibraryName = "webgl";
const int kGlContextProfile = 0;  // "context attributes are not supported" otherwise

namespace {

// Any non-null handle: the library is the page itself.
char page_library;

void GLAPIENTRY Color4bv(const GLbyte* v) {
    using Color4f = void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
    static const auto color4f = reinterpret_cast<Color4f>(SDL_GL_GetProcAddress("glColor4f"));
    if (!color4f) return;
    // GL's mapping of signed bytes to [-1, 1]: (2c + 1) / 255.
    const auto f = [](GLbyte c) { return (2.0f * static_cast<float>(c) + 1.0f) / 255.0f; };
    color4f(f(v[0]), f(v[1]), f(v[2]), f(v[3]));
}

}  // namespace

void* SysGlLibraryOpen(const char*) { return &page_library; }

void* SysGlLibrarySymbol(void*, const char* name) {
    if (std::strcmp(name, "glColor4bv") == 0) return reinterpret_cast<void*>(&Color4bv);
    return SDL_GL_GetProcAddress(name);
}

void SysGlLibraryClose(void*) {}
