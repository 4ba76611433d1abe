// The 3D library as the host core sees it: the table behind the "Solvane" lookup.
#pragma once
#include "quola/solvane.h"

// The library's table; the first call initialises the library (caches cleared, smooth
// shading, the default viewport and camera). Never null.
SolvaneInterface* GetSolvaneInterface();
