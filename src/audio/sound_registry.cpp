// The host's sample registry: sound names registered by the game module, loaded through
// the mixer (".qpl" names as play lists), looked up by channel, validated and released.
#include <cstdlib>
#include <cstring>

#include "audio/audio_services.h"
#include "audio/mixer_internal.h"
#include "base/cache_area.h"
#include "base/host.h"
#include "base/log.h"
#include "files/files.h"

namespace {

// While the loader is null, RegisterSound records names without loading anything.
struct RegistryState {
    bool (*loader)(SoundEntry* entry) = nullptr;  // set at start-up
};
RegistryState registry;

// The first ".qpl" must end the name, and case matters: "a.qpl" is a play list, "a.qpl.qpl" and
// "a.QPL" are not.
bool IsPlaylistName(const char* name) {
    // Deliberate: docs/deliberate-behaviours.md#playlist-names
    const char* p = std::strstr(name, ".qpl");
    return p != nullptr && p[4] == 0;
}

// The resource base and name, as an owned copy (ResolvePath's buffer is shared).
char* Prefixed(const char* name) {
    const char* resolved = ResolvePath(name);
    return resolved ? strdup(resolved) : nullptr;
}

// Passed through the user pointer of ParsePlaylist, so that AddPlaylistName knows which list to
// fill.
struct PlaylistLoad {
    MixrSample* list;
};

// Called by ParsePlaylist for each name; false ends the reading, true goes on to the next line,
// also when this name could not be used.
bool AddPlaylistName(const char* name, void* user) {
    auto* load = static_cast<PlaylistLoad*>(user);
    if (load->list->segment_count >= MIXR_MAX_SEGMENTS) return false;  // further names ignored
    char* path = Prefixed(name);
    if (path == nullptr) return true;
    // AddSegment drops a segment that did not load or whose format differs. The path can be freed
    // right after, as LoadSample stores its own copy of the name.
    mixr::AddSegment(load->list, mixr::LoadSample(path, mixr::kLoadStream));
    std::free(path);
    return true;
}

// The list record is cached under the plain entry name, its segments under their prefixed paths.
// The entry points to the record before the file is read, so it keeps that pointer even when false
// is returned.
bool LoadPlaylist(SoundEntry* entry) {
    MixrSample* list = mixr::LoadSample(entry->name, mixr::kLoadNullRecord);
    list->type = MIXR_SAMPLE_PLAYLIST;
    // Only a starting value: the first segment accepted by AddSegment sets the channels and bits
    // of the list.
    list->channels = 2;
    // LoadSample may hand back a record that already existed, so old segments are cleared before
    // new ones are added.
    list->segment_count = 0;
    std::memset(list->segments, 0, sizeof list->segments);
    entry->sample = list;
    char* path = Prefixed(entry->name);
    if (path == nullptr) return false;
    int32_t size = 0;
    std::string refusal;
    uint8_t* bytes = mixr::ReadSoundFile(path, &size, &refusal);
    if (bytes == nullptr && !refusal.empty()) Log("WARNING: play list '%s' refused: %s\n", path, refusal.c_str());
    std::free(path);
    if (bytes == nullptr) return false;
    PlaylistLoad load{list};
    mixr::ParsePlaylist(bytes, static_cast<size_t>(size), AddPlaylistName, &load);
    std::free(bytes);
    if (list->segment_count == 0) {
        // Nothing to play: the list fails as a whole, like a file that cannot be opened.
        Log("ERROR: play list '%s' has no segment that could be loaded.\n", entry->name);
        return false;
    }
    return true;
}

bool LoadRegistryEntry(SoundEntry* entry) {
    // Deliberate: docs/deliberate-behaviours.md#registered-without-device
    if (!host.audio_present || entry->name == nullptr) return false;
    if (IsPlaylistName(entry->name)) {
        if (!LoadPlaylist(entry)) return false;
    } else {
        char* path = Prefixed(entry->name);
        if (path == nullptr) return false;
        entry->sample = mixr::LoadSample(path, 0);
        std::free(path);
    }
    // No null check is needed, since LoadSample always returns a record. These are copies, which
    // ReloadRegistrySound has to refresh after a reload.
    entry->rate = entry->sample->rate;
    entry->channels = entry->sample->channels;
    entry->reserved0 = 0;
    return true;
}

}  // namespace

// Registering a name twice returns the first entry without loading again. The loader's result is
// ignored, so an entry stays registered even if its sound failed; null comes back only when the
// registry is full.
extern "C" SoundEntry* RegisterSound(const char* name) {
    if (name != nullptr) {
        for (int i = 0; i < cache_area.sound_count; ++i) {
            SoundEntry* e = &cache_area.sounds[i];
            if (e->name != nullptr && std::strcmp(e->name, name) == 0) return e;
        }
    }
    if (cache_area.sound_count >= kSoundRegistrySize) {
        Log("ERROR: sound registry full (%d entries), '%s' not registered.\n", kSoundRegistrySize,
            name ? name : "(null)");
        return nullptr;
    }
    SoundEntry* e = &cache_area.sounds[cache_area.sound_count++];
    *e = SoundEntry{};
    e->name = name ? strdup(name) : nullptr;
    if (registry.loader) registry.loader(e);
    return e;
}

// Matches by sample pointer, so if several entries share one sample the first registered is
// returned.
extern "C" SoundEntry* GetChanSound(uint32_t id) {
    MixrSample* sample = GetMixrInterface()->MIXR_GetChannelSample(id);
    if (sample == nullptr) return nullptr;
    for (int i = 0; i < cache_area.sound_count; ++i)
        if (cache_area.sounds[i].sample == sample) return &cache_area.sounds[i];
    Log("WARNING: GetChanSound should have returned '%s'\n", sample->name ? sample->name : "");
    return nullptr;
}

// Only logs entries without a name; the result is 1 in either case.
extern "C" uint8_t ValidateRegistry(void) {
    for (int i = 0; i < cache_area.sound_count; ++i)
        if (cache_area.sounds[i].name == nullptr) Log("VALIDATION: sample %d has no name.\n", i);
    return 1;
}

// Has to run before the first RegisterSound: the loader is called once, at registration, so
// earlier entries would stay without a sample.
void InstallPlaylistLoader() { registry.loader = LoadRegistryEntry; }

// Frees only the names, which the registry owns. The samples belong to the mixer's table and are
// released by FreeSampleTable.
void FlushSoundRegistry() {
    for (int i = 0; i < cache_area.sound_count; ++i) {
        std::free(cache_area.sounds[i].name);
        cache_area.sounds[i].name = nullptr;
    }
}

bool ReloadRegistrySound(SoundEntry* entry) {
    if (entry == nullptr || entry->sample == nullptr || !mixr::ReloadSample(entry->sample)) return false;
    // Different names can resolve to one path and so share a sample; each entry using it gets the
    // new rate and channels, not just the one passed in.
    for (int32_t i = 0; i < cache_area.sound_count && i < kSoundRegistrySize; ++i) {
        SoundEntry& e = cache_area.sounds[i];
        if (e.sample != entry->sample) continue;
        e.rate = e.sample->rate;
        e.channels = e.sample->channels;
    }
    return true;
}
