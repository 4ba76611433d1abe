// Building the services table (its software drawing entries: video/software_services.h).
#pragma once
#include "quola/core.h"

// Declares the builder of the services table and the C-linkage services; QuolaMain runs the
// builder before loading the module, then stores the table in the module's record before calling
// its Init.
CoreInterface* BuildCoreInterface();

// Services this folder owns.
extern "C" {
uint8_t AlwaysTrue(void);
void NoOp(void);
void SetMasterVolume(float volume);
uint32_t PlaySound(SoundEntry* entry, float volume, float pan);
void StopSound(uint32_t id);
void SetSoundVolume(uint32_t id, float volume);
void SetSoundLoop(uint32_t id, uint8_t on);
int32_t IsSoundPlaying(uint32_t id);
void FadeSound(uint32_t id, float target, float seconds);
// Variadic arguments arrive promoted, a float as double and a uint8_t as int, so they must be read
// as those types.
int32_t DrawText(Font* font, int32_t x, int32_t y, const char* format, ...);
int32_t MeasureText(Font* font, const char* format, ...);
void* GetInterface(const char* category, const char* query);
}
