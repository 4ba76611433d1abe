// The "UserFiles" interface: the game's per-user folder and safe file operations in it.
#pragma once
#include <string>

#include "quola/userfiles.h"

UserFilesInterface* GetUserFilesInterface();
// The folder name made from a game's name: letters, digits, '-', '_' and '.' kept, any
// other byte '_', no leading dot; "game" when nothing is left.
std::string SafeGameFolderName(const char* game_name);
// True when name is a relative name the interface accepts (see userfiles.h).
bool IsSafeUserFileName(const char* name);
// Forgets the folder chosen on first use (tests change the environment between cases).
void ResetUserFiles();
