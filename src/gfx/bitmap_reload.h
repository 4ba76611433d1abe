// Reloading a bitmap from its changed file in place: the record keeps its address and
// name, so the game's pointer to it stays good (developer mode's asset reload).
#pragma once
#include "quola/bitmap.h"

// True when the record is one picture loaded from a file (not a sequence, a created
// bitmap or a render target), so reloading can apply.
bool BitmapReloadable(const Bitmap& record);
// Decodes the record's file again; on success its pixels, size and texture are replaced
// (the old ones released) and true is returned; on failure the record stays as it was.
bool ReloadBitmapInPlace(Bitmap* record);
