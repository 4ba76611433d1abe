// Where a run writes its own files (logs/, screenshots/): the game folder, or the game's
// per-user folder when the game folder is not writable.
#pragma once
#include <string>

// The folder the relative output names are taken in: "" for the game folder (the
// current directory), else a folder path ending in '/'.
void SetOutputFolder(const std::string& folder);
const std::string& OutputFolder();
// relative ("logs", "screenshots/quo_0001.png") in the output folder.
std::string OutputPath(const std::string& relative);
