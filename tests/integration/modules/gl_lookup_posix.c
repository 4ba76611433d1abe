/* The system OpenGL library on Linux: libGL.so.1, the one the engine loads. */
#include <dlfcn.h>
#include <stddef.h>

#include "integration/modules/gl_lookup.h"

void* TestGlFunction(const char* name) {
    static void* lib = NULL;
    if (!lib) lib = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    return lib ? dlsym(lib, name) : NULL;
}
