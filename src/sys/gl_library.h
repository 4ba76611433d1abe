// The system OpenGL library itself: opened through the system's library search (unlike
// game modules, which come from the game folder), its entry points looked up by name.
#pragma once

void* SysGlLibraryOpen(const char* file);
void* SysGlLibrarySymbol(void* library, const char* name);
void SysGlLibraryClose(void* library);
