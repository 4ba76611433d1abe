// The system OpenGL library itself: opened through the system's library search (unlike
// game modules, which come from the game folder), its entry points looked up by name.
#pragma once

// The context profile to ask for (an SDL_GL_CONTEXT_PROFILE_* value), or 0 for none: the
// desktop's libraries offer the 1.1 calls in the compatibility profile; a browser's
// emulation refuses any profile request.
extern const int kGlContextProfile;
void* SysGlLibraryOpen(const char* file);
void* SysGlLibrarySymbol(void* library, const char* name);
void SysGlLibraryClose(void* library);
