// SCAFFOLD until the 2D graphics land: every bitmap, drawing and font service
// returns the failure value of its contract and draws nothing.
#include "gfx/gfx_services.h"
#include "core/cache_area.h"

// Gives each bitmap, drawing and font service a definition that ignores its arguments and changes
// no state, so no order of calls matters here. Both hook pointers start out null, and a caller
// such as FinishSequence has to test them before the call.
uint8_t (*CreateHwSurface)(Bitmap*) = nullptr;
void (*PostSequenceHook)(void) = nullptr;

extern "C" {
Bitmap* CreateBitmap(const char*, int32_t, int32_t, uint32_t) { return nullptr; }
// The two loaders answer with the first record of the cache area, whatever the name. Two different
// names therefore yield the same pointer, and the result is not null as it is for CreateBitmap or
// FindBitmap.
Bitmap* LoadBitmap(const char*) { return &cache_area.bitmaps[0]; }
Font* LoadFont(const char*) { return &cache_area.fonts[0]; }
Bitmap* FindBitmap(const char*) { return nullptr; }
uint8_t SaveFont(Font*, const char*) { return 0; }
uint8_t ReleaseBitmap(Bitmap*) { return 0; }
uint8_t ReleaseBitmapPixels(Bitmap*) { return 0; }
void SelectFrame(Bitmap*, int32_t) {}
uint8_t SetRenderTarget(Bitmap*, uint32_t) { return 0; }
uint8_t CopyScreenToBitmapSoftware(Bitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
void FillRect(int32_t, int32_t, int32_t, int32_t) {}
uint8_t SetBlendMode(int32_t, int32_t) { return 0; }
uint8_t SetBlendPreset(int32_t) { return 0; }
void SetAlpha(float) {}
void SetColor(float, float, float) {}
void SetTextLayout(int32_t, int32_t) {}
void DrawBitmap(Bitmap*, int32_t, int32_t) {}
void DrawBitmapRegion(Bitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawLine(int32_t, int32_t, int32_t, int32_t, int32_t) {}
}

int32_t DrawTextString(Font*, int32_t, int32_t, const char*) { return 0; }
int32_t MeasureTextString(Font*, const char*) { return 0; }
uint8_t SoftwareCreateHwSurface(Bitmap*) { return 1; }
void FlushBitmapCache() {}
void FlushFontCache() {}
