// Asset reload: each bitmap, font file and sound loaded from disk is known by the path it
// resolves to now; a completed write of that path marks it, and once the file has been
// quiet for a moment the record is loaded again in place. Records served from the open
// pak are known by a hash of their member's bytes: when the pak file is rebuilt, it is
// opened again (its directory describes the new file), and the records whose members
// changed are loaded again from it.
#include "core/asset_reload.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_services.h"
#include "base/cache_area.h"
#include "base/log.h"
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

// A record served from the pak, with the hash of its member's bytes when last loaded.
struct PakAsset {
    AssetKind kind = AssetKind::Bitmap;
    int32_t index = -1;
    std::string member;  // the resolved name the pak serves
    uint64_t hash = 0;
};

struct AssetReloadState {
    std::map<std::string, WatchedAsset> by_path;  // "folder/name" as the watch reports it
    std::vector<PakAsset> pak_assets;
    std::string pak_path;       // the open pak's file name ("" when none)
    std::string pak_key;        // that file as the watch reports it ("" when it cannot be watched)
    uint64_t pak_changed_us = 0;
    int32_t scanned_bitmaps = -1;                 // the tables' counts at the last scan
    int32_t scanned_fonts = -1;
    int32_t scanned_sounds = -1;
};
AssetReloadState assets;

// FNV-1a of the member's bytes; false when the open pak does not serve the name.
bool PakMemberHash(const char* path, uint64_t& hash) {
    if (!main_pak.file) return false;
    PakEntry entry;
    FILE* stream = FindPakMember(main_pak, entry, path, "rb");
    if (!stream) return false;
    hash = 1469598103934665603ull;
    char buffer[4096];
    for (uint32_t left = entry.size; left > 0;) {
        const size_t want = left < sizeof buffer ? left : sizeof buffer;
        const size_t got = std::fread(buffer, 1, want, stream);
        for (size_t i = 0; i < got; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        if (got != want) break;
        left -= static_cast<uint32_t>(got);
    }
    std::fclose(stream);
    return true;
}

// The key of a file as the watch reports it: "folder/name" ("." for no folder); the
// folder is added to the watch. Empty when it cannot be watched.
std::string WatchKey(SysFileWatch* watch, const char* file) {
    const std::filesystem::path path(file);
    std::string folder = path.parent_path().string();
    if (folder.empty()) folder = ".";
    if (!SysFileWatchAddFolder(watch, folder)) return std::string();
    return folder + "/" + path.filename().string();
}

// Watches a record's file (a path with the resource base already in front), or, when
// the pak serves it, keeps the hash of its member.
void Watch(SysFileWatch* watch, const char* resolved, AssetKind kind, int32_t index) {
    if (!resolved) return;
    uint64_t hash = 0;
    if (PakMemberHash(resolved, hash)) {
        for (const PakAsset& a : assets.pak_assets)
            if (a.kind == kind && a.index == index) return;
        assets.pak_assets.push_back(PakAsset{kind, index, resolved, hash});
        return;
    }
    const std::string key = WatchKey(watch, resolved);
    if (!key.empty() && !assets.by_path.count(key)) assets.by_path[key] = WatchedAsset{kind, index, 0};
}

// The record behind a tracked asset, when it is still one that can be reloaded.
bool ReloadRecord(AssetKind kind, int32_t index) {
    switch (kind) {
    case AssetKind::Font:
        return FontReloadable(cache_area.fonts[index]) && ReloadFontInPlace(&cache_area.fonts[index]);
    case AssetKind::Bitmap:
        return BitmapReloadable(cache_area.bitmaps[index]) && ReloadBitmapInPlace(&cache_area.bitmaps[index]);
    case AssetKind::Sound: return ReloadRegistrySound(&cache_area.sounds[index]);
    }
    return false;
}

// The rebuilt pak replaces the open one when it opens; then the records whose members
// changed are loaded again. A pak that does not open leaves everything as it was.
// Deliberate: docs/deliberate-behaviours.md#pak-reopened
void ReloadPak() {
    PakRecord fresh;
    const std::string path = main_pak.path ? main_pak.path : "";
    if (path.empty() || !OpenPak(fresh, path.c_str())) {
        Log("> the rebuilt pak '%s' does not open; the game keeps what it loaded\n", path.c_str());
        return;
    }
    ClosePak(main_pak);
    main_pak = std::move(fresh);  // the record's owned parts move over
    fresh = PakRecord{};
    Log("..reloading pak '%s' (%d members)\n", path.c_str(), main_pak.count);
    for (PakAsset& a : assets.pak_assets) {
        uint64_t hash = 0;
        if (!PakMemberHash(a.member.c_str(), hash) || hash == a.hash) continue;
        if (ReloadRecord(a.kind, a.index)) a.hash = hash;
    }
}

}  // namespace

void WatchLoadedAssets(SysFileWatch* watch) {
    if (!watch) return;
    const std::string pak_path = main_pak.path ? main_pak.path : "";
    if (pak_path != assets.pak_path) {
        // Another pak (or none): the records it serves are tracked afresh.
        assets.pak_path = pak_path;
        assets.pak_key = pak_path.empty() ? std::string() : WatchKey(watch, pak_path.c_str());
        assets.pak_assets.clear();
        assets.pak_changed_us = 0;
        assets.scanned_bitmaps = assets.scanned_fonts = assets.scanned_sounds = -1;
    }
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
    if (!assets.pak_key.empty() && path == assets.pak_key) assets.pak_changed_us = now_us;
    const auto found = assets.by_path.find(path);
    if (found != assets.by_path.end()) found->second.changed_us = now_us;
}

void ReloadSettledAssets(uint64_t now_us, uint64_t settle_us) {
    if (assets.pak_changed_us != 0 && now_us - assets.pak_changed_us >= settle_us) {
        assets.pak_changed_us = 0;
        ReloadPak();
    }
    for (auto& [path, watched] : assets.by_path) {
        if (watched.changed_us == 0 || now_us - watched.changed_us < settle_us) continue;
        watched.changed_us = 0;
        // The record may have been released or reused since: reload only what is still there.
        ReloadRecord(watched.kind, watched.index);
    }
}
