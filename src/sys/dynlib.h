// Loading shared libraries at run time.
#pragma once

// Opens a shared library. A name without '/' is taken from the current directory
// (so "prog.dll" is ./prog.dll, never a search of the library path). Null on failure.
void* SysLoadLibrary(const char* path);
// Null when the library or the symbol is missing.
void* SysGetSymbol(void* library, const char* name);
void SysFreeLibrary(void* library);
// Why the last SysLoadLibrary or SysGetSymbol failed ("" when it did not).
const char* SysLibraryError();
