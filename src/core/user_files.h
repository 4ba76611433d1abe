// The "UserFiles" interface: the game's per-user folder and safe file operations in it.
#pragma once
#include <string>

#include "quola/userfiles.h"

UserFilesInterface* GetUserFilesInterface();
// The game's per-user folder with a trailing '/', made on first use (moving the saves
// of an older folder name there once); null when it cannot be made (logged).
const char* UserFilesFolder();
// The folder name made from a game's name, one per exact name: letters, digits, '-', '_'
// and '.' kept, any other byte '_', no leading dot; when that loses something (a byte
// changed, a leading dot, an empty name) a '~' and 8 hex digits of a hash of the exact
// name follow, so names that differ only in such characters get folders of their own.
std::string SafeGameFolderName(const char* game_name);
// The folder name earlier versions made (the mapping without the hash; "game" for an
// empty name): where existing saves of a game are found.
std::string LegacyGameFolderName(const char* game_name);
// True when name is a relative name the interface accepts (see userfiles.h).
bool IsSafeUserFileName(const char* name);
// Forgets the folder chosen on first use (tests change the environment between cases).
void ResetUserFiles();
