// Developer mode's hot reload of prog.dll (see quola/hotreload.h).
#pragma once
#include <string>

// Once per frame-loop iteration: with developer_mode set, watches prog.dll and swaps in
// a new build that has been complete for a moment.
void PollHotReload();
// Loads the file as the new game module now; false (logged) when the old one stays.
bool ReloadProgModule(const char* file_name);
// Loads a private copy of the library (SysLoadLibraryCopy: made exclusively in a folder of
// its own, removed again once loaded), so that the file itself can be replaced by the next
// build while the code runs; null with the reason.
void* LoadLibraryCopy(const char* file_name, std::string& error);
// Removes the copies of unloaded libraries that could not be removed while loaded.
void RemoveUnusedLibraryCopies();
