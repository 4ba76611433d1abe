// Asset reload: each bitmap and font file loaded from disk is known by the path it
// resolves to now; a completed write of that path marks it, and once the file has been
// quiet for a moment the record is loaded again in place.
#include "core/asset_reload.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "core/cache_area.h"
#include "files/files.h"
#include "files/pak.h"
#include "gfx/bitmap_reload.h"
#include "gfx/font.h"
#include "sys/file_watch.h"

namespace {

struct WatchedAsset {
    bool is_font = false;
    int32_t index = -1;           // record in the bitmap or the font table
    uint64_t changed_us = 0;      // last completed write, 0 when none is waiting
};

struct AssetReloadState {
    std::map<std::string, WatchedAsset> by_path;  // "folder/name" as the watch reports it
    int32_t scanned_bitmaps = -1;                 // the tables' counts at the last scan
    int32_t scanned_fonts = -1;
};
AssetReloadState assets;

bool ServedFromPak(const char* path) {
    if (!main_pak.file) return false;
    PakEntry entry;
    FILE* stream = FindPakMember(main_pak, entry, path, "rb");
    if (!stream) return false;
    std::fclose(stream);
    return true;
}

// Watches the folder of a record's file; false when it is served from the pak or unwatchable.
void Watch(SysFileWatch* watch, const char* name, bool is_font, int32_t index) {
    const char* resolved = ResolvePath(name);
    if (!resolved || ServedFromPak(resolved)) return;
    const std::filesystem::path path(resolved);
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    if (!SysFileWatchAddFolder(watch, folder)) return;
    const std::string key = folder + "/" + path.filename().string();
    if (!assets.by_path.count(key)) assets.by_path[key] = WatchedAsset{is_font, index, 0};
}

}  // namespace

void WatchLoadedAssets(SysFileWatch* watch) {
    if (!watch) return;
    if (cache_area.bitmap_count != assets.scanned_bitmaps) {
        assets.scanned_bitmaps = cache_area.bitmap_count;
        for (int32_t i = 0; i < cache_area.bitmap_count; ++i)
            if (BitmapReloadable(cache_area.bitmaps[i])) Watch(watch, cache_area.bitmaps[i].name, false, i);
    }
    if (cache_area.font_count != assets.scanned_fonts) {
        assets.scanned_fonts = cache_area.font_count;
        for (int32_t i = 0; i < cache_area.font_count && i < kFontTableSize; ++i)
            if (FontReloadable(cache_area.fonts[i])) Watch(watch, cache_area.fonts[i].name, true, i);
    }
}

void NoteAssetChanged(const std::string& path, uint64_t now_us) {
    const auto found = assets.by_path.find(path);
    if (found != assets.by_path.end()) found->second.changed_us = now_us;
}

void ReloadSettledAssets(uint64_t now_us, uint64_t settle_us) {
    for (auto& [path, watched] : assets.by_path) {
        if (watched.changed_us == 0 || now_us - watched.changed_us < settle_us) continue;
        watched.changed_us = 0;
        // The record may have been released or reused since: reload only what is still there.
        if (watched.is_font) {
            Font* font = &cache_area.fonts[watched.index];
            if (FontReloadable(*font)) ReloadFontInPlace(font);
        } else {
            Bitmap* record = &cache_area.bitmaps[watched.index];
            if (BitmapReloadable(*record)) ReloadBitmapInPlace(record);
        }
    }
}
