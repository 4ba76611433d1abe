// Asset reload: each bitmap, font file and sound loaded from disk is known by the path it
// resolves to now; a completed write of that path marks it, and once the file has been
// quiet for a moment the record is loaded again in place.
#include "core/asset_reload.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "audio/audio_services.h"
#include "core/cache_area.h"
#include "files/files.h"
#include "files/pak.h"
#include "gfx/bitmap_reload.h"
#include "gfx/font.h"
#include "sys/file_watch.h"

namespace {

enum class AssetKind { Bitmap, Font, Sound };

struct WatchedAsset {
    AssetKind kind = AssetKind::Bitmap;
    int32_t index = -1;           // record in the bitmap or font table, or entry of the sound registry
    uint64_t changed_us = 0;      // last completed write, 0 when none is waiting
};

struct AssetReloadState {
    std::map<std::string, WatchedAsset> by_path;  // "folder/name" as the watch reports it
    int32_t scanned_bitmaps = -1;                 // the tables' counts at the last scan
    int32_t scanned_fonts = -1;
    int32_t scanned_sounds = -1;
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

// Watches the folder of a record's file (a path with the resource base already in
// front); nothing when it is served from the pak or cannot be watched.
void Watch(SysFileWatch* watch, const char* resolved, AssetKind kind, int32_t index) {
    if (!resolved || ServedFromPak(resolved)) return;
    const std::filesystem::path path(resolved);
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    if (!SysFileWatchAddFolder(watch, folder)) return;
    const std::string key = folder + "/" + path.filename().string();
    if (!assets.by_path.count(key)) assets.by_path[key] = WatchedAsset{kind, index, 0};
}

}  // namespace

void WatchLoadedAssets(SysFileWatch* watch) {
    if (!watch) return;
    if (cache_area.bitmap_count != assets.scanned_bitmaps) {
        assets.scanned_bitmaps = cache_area.bitmap_count;
        for (int32_t i = 0; i < cache_area.bitmap_count; ++i)
            if (BitmapReloadable(cache_area.bitmaps[i]))
                Watch(watch, ResolvePath(cache_area.bitmaps[i].name), AssetKind::Bitmap, i);
    }
    if (cache_area.font_count != assets.scanned_fonts) {
        assets.scanned_fonts = cache_area.font_count;
        for (int32_t i = 0; i < cache_area.font_count && i < kFontTableSize; ++i)
            if (FontReloadable(cache_area.fonts[i])) Watch(watch, ResolvePath(cache_area.fonts[i].name), AssetKind::Font, i);
    }
    if (cache_area.sound_count != assets.scanned_sounds) {
        assets.scanned_sounds = cache_area.sound_count;
        for (int32_t i = 0; i < cache_area.sound_count && i < kSoundRegistrySize; ++i) {
            const MixrSample* sample = cache_area.sounds[i].sample;
            // The sample's name is its path as it was loaded.
            if (sample && sample->name && (sample->type == MIXR_SAMPLE_PCM || sample->type == MIXR_SAMPLE_OGG))
                Watch(watch, sample->name, AssetKind::Sound, i);
        }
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
        switch (watched.kind) {
        case AssetKind::Font:
            if (FontReloadable(cache_area.fonts[watched.index])) ReloadFontInPlace(&cache_area.fonts[watched.index]);
            break;
        case AssetKind::Bitmap:
            if (BitmapReloadable(cache_area.bitmaps[watched.index])) ReloadBitmapInPlace(&cache_area.bitmaps[watched.index]);
            break;
        case AssetKind::Sound: ReloadRegistrySound(&cache_area.sounds[watched.index]); break;
        }
    }
}
