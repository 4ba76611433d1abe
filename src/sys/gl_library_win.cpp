// The system OpenGL library, opengl32.dll, from the system folder alone (a copy planted
// beside the game is never taken).
#include <windows.h>

#include <SDL.h>

#include "sys/gl_library.h"
#include "sys/gl.h"
#include "sys/win_text.h"

const char* const kGlLibraryName = "opengl32.dll";
const int kGlContextProfile = SDL_GL_CONTEXT_PROFILE_COMPATIBILITY;

void* SysGlLibraryOpen(const char* file) {
    const std::wstring wide = WinWide(file);
    return reinterpret_cast<void*>(LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

void* SysGlLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void SysGlLibraryClose(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
