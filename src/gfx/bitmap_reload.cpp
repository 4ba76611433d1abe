// In-place bitmap reload: the file is decoded into a scratch record first, so a broken
// or half-written file leaves the old picture; then the old pixels and texture go and
// the scratch record's contents move into the game's record under its own name.
#include "base/drawing_backend.h"
#include "gfx/bitmap_reload.h"

#include <cstdio>

#include "base/log.h"
#include "files/files.h"
#include "gfx/bitmap_table.h"
#include "gfx/gfx_state.h"

bool BitmapReloadable(const Bitmap& record) {
    return record.name && record.name[0] && record.num_frames == 0 && !record.frames && record.codec_owned &&
           !record.borrowed && !record.hw_data.hglrc;
}

bool ReloadBitmapInPlace(Bitmap* record) {
    if (!record || !BitmapReloadable(*record)) return false;
    Log("..reloading bitmap '%s' ", record->name);
    Bitmap scratch;
    char path[kResolvedPathBytes];
    const char* resolved = ResolvePath(record->name);
    if (resolved) std::snprintf(path, sizeof path, "%s", resolved);
    LoadBitmapFile(&scratch, record->name, resolved ? path : nullptr, false);
    if (!scratch.pixels) {
        FreeBitmapName(scratch);
        Log("> the bitmap '%s' keeps its old picture\n", record->name);
        return false;
    }
    char* name = record->name;
    ReleaseFramePixels(*record);
    if (record->hw_data.texture != 0 && drawing_backend->delete_texture) drawing_backend->delete_texture(record);
    FreeBitmapName(scratch);
    *record = scratch;
    record->name = name;
    return true;
}
