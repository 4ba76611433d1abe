// Building the services table and swapping the software drawing entries in.
#pragma once
#include "quola/core.h"

// Declares the calls that fill the services table and the C functions behind many of its slots;
// BuildCoreInterface comes first, and InstallSoftwareServices can be called again later to restore
// software drawing.
CoreInterface* BuildCoreInterface();
void InstallSoftwareServices();

// Services this folder owns.
extern "C" {
uint8_t AlwaysTrue(void);
void NoOp(void);
void SetMasterVolume(float volume);
// Returns 0xFFFFFFFF when audio is absent or entry is null, otherwise the mixer's result.
uint32_t PlaySound(SoundEntry* entry, float volume, float pan);
void StopSound(uint32_t id);
void SetSoundVolume(uint32_t id, float volume);
void SetSoundLoop(uint32_t id, uint8_t on);
int32_t IsSoundPlaying(uint32_t id);
void FadeSound(uint32_t id, float target, float seconds);
void DrawBitmapF(Bitmap* bitmap, float x, float y);
void DrawBitmapRegionF(Bitmap* bitmap, float x, float y, float sx0, float sy0, float sx1, float sy1);
void DrawBitmapCentered(Bitmap* bitmap, float x, float y);
int32_t DrawText(Font* font, int32_t x, int32_t y, const char* format, ...);
int32_t MeasureText(Font* font, const char* format, ...);
void* GetInterface(const char* category, const char* query);
}
