// Loading shared libraries at run time.
#pragma once
#include <string>

// Opens a shared library. A name without '/' is taken from the current directory
// (so "prog.dll" is ./prog.dll, never a search of the library path). Null on failure.
void* SysLoadLibrary(const char* path);
// Null when the library or the symbol is missing.
void* SysGetSymbol(void* library, const char* name);
void SysFreeLibrary(void* library);
// Why the last SysLoadLibrary or SysGetSymbol failed ("" when it did not).
const char* SysLibraryError();
// Loads a private copy of the library, so that the file itself can be replaced while the
// copy's code runs: the copy goes into a new folder of the per-user temporary folder that
// is created exclusively and only this user may enter, and is written there exclusively
// (a link or file planted beforehand is never followed or reused). The copy is removed
// once mapped where the system lets it go; when it cannot be (Windows keeps a loaded
// file), *leftover gets its path, to be removed with SysRemoveLibraryCopy once the
// library is unloaded (else ""). Null with SysLibraryError on failure, nothing left.
void* SysLoadLibraryCopy(const char* path, std::string* leftover);
// Removes a copy left by SysLoadLibraryCopy and its folder; false while it is still in use.
bool SysRemoveLibraryCopy(const std::string& copy);
// True when address (code or data) lies inside the loaded library's own image.
bool SysLibraryHolds(void* library, const void* address);
