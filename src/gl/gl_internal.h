// Pieces the files of the OpenGL back-end share: the services of the table in their
// OpenGL versions, the extension look-up, render targets and context switches, the atlas
// packer and the texture helpers.
#pragma once
#include <cstdint>
#include <vector>

#include "gl/gl_api.h"
#include "quola/bitmap.h"
#include "quola/font.h"

// The OpenGL versions of the services table's entries (the software ones share names).
namespace opengl {
uint8_t ReInitVideo();
Bitmap* CreateBitmap(const char* name, int32_t width, int32_t height, uint32_t flags);
Bitmap* LoadBitmap(const char* name);
Font* LoadFont(const char* name);
uint8_t SetRenderTarget(Bitmap* bitmap, uint32_t flags);
uint8_t CopyScreenToBitmap(Bitmap* bitmap, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h);
void FillRect(int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t SetBlendMode(int32_t source, int32_t destination);
uint8_t SetBlendPreset(int32_t preset);
void SetAlpha(float alpha);
void SetColor(float red, float green, float blue);
void DrawBitmap(Bitmap* bitmap, int32_t x, int32_t y);
void DrawBitmapRegion(Bitmap* bitmap, int32_t x, int32_t y, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1);
void DrawBitmapF(Bitmap* bitmap, float x, float y);
void DrawBitmapRegionF(Bitmap* bitmap, float x, float y, float sx0, float sy0, float sx1, float sy1);
void DrawBitmapRotated(Bitmap* bitmap, float cx, float cy, float angle);
void DrawBitmapRotatedColor(Bitmap* bitmap, float cx, float cy, float angle);
void DrawBitmapStretched(Bitmap* bitmap, float x, float y, float width, float height);
void DrawBitmapRotatedScaled(Bitmap* bitmap, float cx, float cy, float angle, float scale);
void DrawBitmapQuad(Bitmap* bitmap, const float* corners);
void DrawBitmapQuadColors(Bitmap* bitmap, const float* corners, const int8_t* colors);
void DrawBitmapBeam(Bitmap* bitmap, const float* p0, const float* p1, float width);
void DrawBitmapBeamColors(Bitmap* bitmap, const float* p0, const float* p1, float width, const float* c0,
                          const float* c1);
void DrawLine(int32_t ignored, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void DrawBitmapCombined(Bitmap* bitmap, Bitmap* second, float x, float y);
}  // namespace opengl

// "PixelFormat: %d ColorBits, %d DepthBits\n".
void LogPixelFormat(const GlPixelFormat& format);
// Takes the errors earlier calls left (at most 16), so that only the next call's count.
void DiscardGlErrors();
// The bound read framebuffer's width x height pixels as 32-bit B, G, R, A words, top row first.
void ReadPixelsTopDown(int32_t width, int32_t height, std::vector<uint32_t>& pixels);
// The OpenGL record's window and frame-capture entries (gl_start.cpp).
struct MainWindowGeometry;
void GlQueryGeometry(MainWindowGeometry& geometry);
bool GlSwitchDisplayMode(bool active);
bool GlReadFrameForDriver(uint32_t* pixels, int32_t width, int32_t height);
// Deletes every texture the host knows of (bitmaps, frames, atlases) and lowers the total.
void ReleaseAllTextures();

// Finds the multitexture and framebuffer entry points; sets render_targets_available.
void DetectGLExtensions();
Bitmap* CreateRenderTarget(const char* name, int32_t width, int32_t height);
// A cleared record with a copy of the name ("-" for null); null when the name exists
// (or the table is full).
Bitmap* TakeNamedRecord(const char* name);
bool MakeTargetCurrent(Bitmap* bitmap);
// The screen context's record becomes the one in force (at context creation).
void ActivateScreenContext();
// Forgets every render target's framebuffer (its context is gone) before a teardown.
void ForgetRenderTargetBuffers();

// The stage of a scaled window or full screen: a framebuffer of width x height (with a depth
// attachment when asked) that becomes the screen context's; false without framebuffer
// objects or when it is not complete.
bool CreateScreenStage(int32_t width, int32_t height, int32_t depth_bits);
// Deletes the stage; the screen context draws to the window again.
void DestroyScreenStage();
// Shows the frame: with a stage, the window black, the stage scaled into its place by the
// scale mode, then the swap; without one the swap alone.
void PresentScreen();

bool TileBitmaps(Bitmap* atlas, Bitmap** bitmaps, int32_t count);
void CopyIntoAtlas(const Bitmap* source, int32_t x, int32_t y, Bitmap* atlas);
void UploadAtlas(Bitmap* atlas);

// Red and blue exchanged: a 0xAARRGGBB pixel word as the R, G, B, A bytes of a texel.
inline uint32_t SwapRedBlue(uint32_t p) { return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu); }
// The smallest power of two that is at least n (at least 1).
int32_t PowerOfTwoAtLeast(int32_t n);
// Raises (or lowers) gl_texture_memory, saturating at the limits of its 32 bits.
void AddTextureMemory(int64_t bytes);
// Deletes a bitmap's texture and lowers the total by its size (render targets' textures
// were never counted); texture becomes 0.
void DeleteBitmapTexture(Bitmap* bitmap);
