// Developer mode's hot reload of prog.dll (see quola/hotreload.h).
#pragma once

// Once per frame-loop iteration: with developer_mode set, watches prog.dll and swaps in
// a new build that has been complete for a moment.
void PollHotReload();
// Loads the file as the new game module now; false (logged) when the old one stays.
bool ReloadProgModule(const char* file_name);
