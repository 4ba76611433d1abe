// Bitmaps, software drawing, sequences and fonts: the services this folder owns.
#pragma once
#include <cstdint>
#include "quola/bitmap.h"
#include "quola/font.h"

extern "C" {
// Table services (software versions).
Bitmap* CreateBitmap(const char* name, int32_t width, int32_t height, uint32_t flags);
Bitmap* LoadBitmap(const char* name);
Font* LoadFont(const char* name);
Bitmap* FindBitmap(const char* name);
uint8_t SaveFont(Font* font, const char* path);
uint8_t ReleaseBitmap(Bitmap* bitmap);
uint8_t ReleaseBitmapPixels(Bitmap* bitmap);
void SelectFrame(Bitmap* bitmap, int32_t frame);
uint8_t SetRenderTarget(Bitmap* bitmap, uint32_t flags);
uint8_t CopyScreenToBitmapSoftware(Bitmap* bitmap, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h);
void FillRect(int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t SetBlendMode(int32_t mode, int32_t sub);
uint8_t SetBlendPreset(int32_t preset);
void SetAlpha(float alpha);
void SetColor(float red, float green, float blue);
void SetTextLayout(int32_t flags, int32_t wrap_width);
void DrawBitmap(Bitmap* bitmap, int32_t x, int32_t y);
void DrawBitmapRegion(Bitmap* bitmap, int32_t x, int32_t y, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1);
void DrawLine(int32_t ignored, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
}

// Text drawing and measuring of an already formatted text (the table's DrawText
// and MeasureText format first).
int32_t DrawTextString(Font* font, int32_t x, int32_t y, const char* text);
int32_t MeasureTextString(Font* font, const char* text);

// The software pixel preparation (both back-ends' prepare_pixels, base/drawing_backend.h).
uint8_t SoftwareCreateHwSurface(Bitmap* bitmap);

// Shutdown steps: bitmap records and frames, then font glyphs and atlases.
void FlushBitmapCache();
void FlushFontCache();
