// Asset reload: each bitmap loaded from a file on disk is known by the path it resolves
// to now; a completed write of that path marks it, and once the file has been quiet
// for a moment the bitmap is decoded again in place.
#include "core/asset_reload.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "core/cache_area.h"
#include "files/files.h"
#include "files/pak.h"
#include "gfx/bitmap_reload.h"
#include "sys/file_watch.h"

namespace {

struct WatchedBitmap {
    int32_t index = -1;           // record in the bitmap table
    uint64_t changed_us = 0;      // last completed write, 0 when none is waiting
};

struct AssetReloadState {
    std::map<std::string, WatchedBitmap> by_path;  // "folder/name" as the watch reports it
    int32_t scanned_count = -1;                    // bitmap_count at the last scan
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

}  // namespace

void WatchLoadedAssets(SysFileWatch* watch) {
    if (!watch || cache_area.bitmap_count == assets.scanned_count) return;
    assets.scanned_count = cache_area.bitmap_count;
    for (int32_t i = 0; i < cache_area.bitmap_count; ++i) {
        const Bitmap& b = cache_area.bitmaps[i];
        if (!BitmapReloadable(b)) continue;
        const char* resolved = ResolvePath(b.name);
        if (!resolved || ServedFromPak(resolved)) continue;
        const std::filesystem::path path(resolved);
        std::string folder = path.parent_path().string();
        if (folder.empty()) folder = ".";
        if (!SysFileWatchAddFolder(watch, folder)) continue;
        const std::string key = folder + "/" + path.filename().string();
        if (!assets.by_path.count(key)) assets.by_path[key] = WatchedBitmap{i, 0};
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
        Bitmap* record = &cache_area.bitmaps[watched.index];
        // The record may have been released or reused since: reload only what is still there.
        if (BitmapReloadable(*record)) ReloadBitmapInPlace(record);
    }
}
