// The mixer table and the host's sound registry: what the host core uses.
#pragma once
#include <cstdint>
#include "quola/mixr.h"

extern "C" {
// Fills and returns the "MIXR" table (the same table whether or not a device opened).
MixrInterface* GetMixrInterface(void);
SoundEntry* RegisterSound(const char* name);
SoundEntry* GetChanSound(uint32_t id);
uint8_t ValidateRegistry(void);
}

// The function the mixer's messages go to now (MIXR_SetLogFunction's; null: none), and
// the one they go to before anybody sets one (standard output).
MixrLogFn MixerLogFunction();
MixrLogFn MixerDefaultLogFunction();
// The channels the mixer uses since MIXR_InitAudio (the count asked, clamped to 8..64).
int32_t MixerChannelCount();
// Installs the play-list file loader hook (at start-up, before the module loads).
void InstallPlaylistLoader();
// Releases the name of every registry entry (ShutdownCore).
void FlushSoundRegistry();
// Developer mode's sound reload: the registry entry's sample is loaded again from its
// file into the same record and the entry's rate and channels follow; false (logged)
// when the entry holds no file sample or the file fails.
bool ReloadRegistrySound(SoundEntry* entry);
