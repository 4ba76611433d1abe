/* The system OpenGL library on Windows: opengl32.dll from the system folder, the one the
   engine loads (its OpenGL 1.1 functions are exports of the DLL itself). */
#include <windows.h>

#include "integration/modules/gl_lookup.h"

void* TestGlFunction(const char* name) {
    static HMODULE lib = NULL;
    if (!lib) lib = GetModuleHandleW(L"opengl32.dll");
    if (!lib) lib = LoadLibraryExW(L"opengl32.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return lib ? (void*)GetProcAddress(lib, name) : NULL;
}
