// The system OpenGL library through dlopen's library search.
#include "sys/gl_library.h"

#include <SDL.h>
#include <dlfcn.h>

#include "sys/gl.h"

// Opens the system's OpenGL library with dlopen, resolving its symbols at once and keeping them
// out of the global scope, and looks up entries with dlsym.
const char* const kGlLibraryName = "libGL.so.1";
const int kGlContextProfile = SDL_GL_CONTEXT_PROFILE_COMPATIBILITY;

void* SysGlLibraryOpen(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }
void* SysGlLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }
void SysGlLibraryClose(void* library) { dlclose(library); }
