// Developer mode's asset reload: bitmaps, font files (.qft) and sounds (WAV, Ogg) whose
// files change on disk are loaded again into the same records (the game's pointers stay good). Driven by the hot reload's
// file watch.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SysFileWatch;

// Adds the folders of loaded bitmaps, fonts and sounds that come from files on disk to the watch (a
// bitmap served from the open pak is not watched: the pak is what the game reads).
void WatchLoadedAssets(SysFileWatch* watch);
// A file of a watched folder was completed at time now_us; a record of that file is
// reloaded once the file has been quiet for settle_us.
void NoteAssetChanged(const std::string& path, uint64_t now_us);
void ReloadSettledAssets(uint64_t now_us, uint64_t settle_us);
