// SCAFFOLD until the audio mixer lands: an honest uninitialised mixer. MIXR_InitAudio
// fails, so audio_present stays 0; setters do nothing and getters give the values of
// an uninitialised mixer. The registry hands out entries without loading samples.
#include "audio/audio_services.h"
#include "core/cache_area.h"
#include <cstdlib>
#include <cstring>

namespace {
// Supplies a mixer interface whose calls produce no sound, together with a registry that only
// stores names. GetMixrInterface fills one static table with the stubs, and RegisterSound hands
// out consecutive entries of cache_area.sounds until they run out. FlushSoundRegistry releases the
// names that RegisterSound copied.
float master_volume = 0.0f;
MixrLogFn log_fn = nullptr;

uint8_t InitAudio(int32_t, int32_t, int32_t) { return 0; }
void ShutdownAudio() {}
void SetLogFunction(MixrLogFn fn) { log_fn = fn; }
void SetMaster(float) {}
float GetMaster() { return master_volume; }
MixrSample* LoadSample(const char*, uint32_t) { return nullptr; }
uint32_t PlaySample(MixrSample*, float, float, uint32_t) { return 0; }
void SetF(uint32_t, float) {}
void SetI(uint32_t, int32_t) {}
float GetPitch(uint32_t) { return 1.0f; }
float GetF(uint32_t) { return 0.0f; }
int32_t GetI(uint32_t) { return 0; }
MixrSample* GetSample(uint32_t) { return nullptr; }
void DynSwitch(uint32_t, MixrSample*, int32_t, uint32_t) {}
void Stop(uint32_t) {}
void Fade(uint32_t, float, float) {}
void Update() {}
void SetActive(uint8_t) {}

MixrInterface table;
}  // namespace

extern "C" MixrInterface* GetMixrInterface(void) {
    // Filled by position, so the order must match the fields of MixrInterface; one stub serves
    // several slots that share a signature.
    table = MixrInterface{1, InitAudio, ShutdownAudio, SetLogFunction, SetMaster, GetMaster,
                          LoadSample, PlaySample, SetF, SetF, SetF, SetI, SetI, GetPitch, GetF, GetF,
                          GetI, GetI, GetSample, GetI, DynSwitch, Stop, Fade, Update, SetActive};
    return &table;
}

extern "C" SoundEntry* RegisterSound(const char* name) {
    // When full, callers share entry 0 rather than getting null.
    if (cache_area.sound_count >= kSoundRegistrySize) return &cache_area.sounds[0];
    SoundEntry* e = &cache_area.sounds[cache_area.sound_count++];
    // Names are not compared, so registering one twice takes two entries.
    e->name = name ? strdup(name) : nullptr;
    return e;
}
extern "C" SoundEntry* GetChanSound(uint32_t) { return nullptr; }
extern "C" uint8_t ValidateRegistry(void) { return 1; }
void InstallPlaylistLoader() {}
// The count stays as it is, so a second call only frees null pointers.
void FlushSoundRegistry() {
    for (int i = 0; i < cache_area.sound_count; ++i) {
        free(cache_area.sounds[i].name);
        cache_area.sounds[i].name = nullptr;
    }
}
