// The system OpenGL library through dlopen's library search.
#include "sys/gl_library.h"

#include <dlfcn.h>

#include "sys/gl.h"

const char* const kGlLibraryName = "libGL.so.1";

void* SysGlLibraryOpen(const char* file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }
void* SysGlLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }
void SysGlLibraryClose(void* library) { dlclose(library); }
