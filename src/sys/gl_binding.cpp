// Binding the system OpenGL library at run time: opened through the library search,
// every OpenGL 1.1 entry point looked up by its own name, and the extension entry points
// of the current context through SDL's get-proc-address.
#include <SDL.h>

#include <cstring>

#include "sys/gl.h"
#include "sys/gl_library.h"
#include "sys/window.h"

GlEntryPoints gl_entry_points;

namespace {

struct GlBindingState {
    void* library = nullptr;  // none while unbound
    GlDouble* stand_in = nullptr;
};
GlBindingState binding;

// Looks every 1.1 entry point up by name; a name the library lacks leaves its entry empty.
void ResolveCore(GlEntryPoints& table, void* library) {
#define QGL_VOID(name, params, args) \
    table.gl##name = reinterpret_cast<decltype(table.gl##name)>(SysGlLibrarySymbol(library, "gl" #name));
#define QGL_RET(ret, name, params, args) QGL_VOID(name, params, args)
#include "sys/gl_functions.inc"
#undef QGL_VOID
#undef QGL_RET
}

bool IsFramebufferEntry(const char* name) { return std::strstr(name, "Framebuffer") != nullptr; }

}  // namespace

bool SysGlBind(const char* file) {
    SysGlUnbind();
    if (!file || (binding.stand_in && binding.stand_in->fail_library)) return false;
    void* library = SysGlLibraryOpen(file);
    if (!library) return false;
    binding.library = library;
    ResolveCore(gl_entry_points, library);
    if (binding.stand_in) SysGlApplyDouble(gl_entry_points);
    return true;
}

void SysGlUnbind() {
    if (binding.library) SysGlLibraryClose(binding.library);
    binding.library = nullptr;
    gl_entry_points = GlEntryPoints{};
}

bool SysGlBound() { return binding.library != nullptr; }

int32_t SysGlBoundEntryCount() {
    int32_t count = 0;
#define QGL_VOID(name, params, args) count += gl_entry_points.gl##name ? 1 : 0;
#define QGL_RET(ret, name, params, args) QGL_VOID(name, params, args)
#include "sys/gl_functions.inc"
#undef QGL_VOID
#undef QGL_RET
    return count;
}

bool SysGlWindowSystemOffersOpenGL() {
    if (binding.stand_in && binding.stand_in->fail_library) return false;
    if (!SysVideoInit() || SDL_GL_LoadLibrary(nullptr) != 0) return false;
    SDL_GL_UnloadLibrary();
    return true;
}

void* SysGlGetProcAddress(const char* name) {
    if (!name || !binding.library || !SDL_GL_GetCurrentContext()) return nullptr;
    if (binding.stand_in && binding.stand_in->no_framebuffer_objects && IsFramebufferEntry(name)) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

void SysGlSetDouble(GlDouble* stand_in) { binding.stand_in = stand_in; }

GlDouble* SysGlCurrentDouble() { return binding.stand_in; }
