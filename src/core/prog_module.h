// Loading and unloading the game module prog.dll.
#pragma once
#include "quola/prog.h"

ProgInterface* LoadProgModule(const char* file_name);
void UnloadProgModule();
