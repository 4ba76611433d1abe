// Loading and unloading the game module prog.dll.
#pragma once
#include "quola/prog.h"

ProgInterface* LoadProgModule(const char* file_name);
void UnloadProgModule();
// The loaded library (null when none), and taking another in its place: the current
// one is freed and `library` is unloaded at shutdown instead (hot reload). Before a
// library is freed, every pointer into it that the host keeps goes back to the host's own.
void* ProgModuleLibrary();
void ReplaceProgModuleLibrary(void* library);
