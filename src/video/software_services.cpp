// The software drawing entries of the services table and the float draw variants.
// video_tests put a counting double of InstallSoftwareServices in place of this file
// (tests/unit/video/video_test_support.cpp): keep here only what the installer uses.
#include "video/software_services.h"

#include "base/host.h"
#include "gfx/gfx_services.h"
#include "video/video_services.h"

extern "C" {

// The float variants call through the table, so they draw with whichever
// DrawBitmap / DrawBitmapRegion is installed.
void DrawBitmapF(Bitmap* bitmap, float x, float y) {
    core_interface.DrawBitmap(bitmap, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void DrawBitmapRegionF(Bitmap* bitmap, float x, float y, float sx0, float sy0, float sx1, float sy1) {
    core_interface.DrawBitmapRegion(bitmap, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                    static_cast<int32_t>(sx0), static_cast<int32_t>(sy0),
                                    static_cast<int32_t>(sx1), static_cast<int32_t>(sy1));
}

void DrawBitmapCentered(Bitmap* bitmap, float x, float y) {
    if (!bitmap) return;
    float cx = x - static_cast<float>(bitmap->width / 2);
    float cy = y - static_cast<float>(bitmap->height / 2);
    core_interface.DrawBitmap(bitmap, static_cast<int32_t>(cx), static_cast<int32_t>(cy));
}

}  // extern "C"

namespace {

// The software versions of the 27 back-end entries and slot 17.
// Deliberate: docs/deliberate-behaviours.md#software-no-rotation
void DrawRotatedSoftware(Bitmap* b, float cx, float cy, float) { DrawBitmapCentered(b, cx, cy); }
void DrawRotatedScaledSoftware(Bitmap* b, float cx, float cy, float, float) { DrawBitmapCentered(b, cx, cy); }
void DrawStretchedSoftware(Bitmap* b, float x, float y, float, float) { core_interface.DrawBitmapF(b, x, y); }
void UploadBitmapSoftware(Bitmap*) {}
void UploadFontSoftware(Font*) {}
void DrawQuadSoftware(Bitmap*, const float*) {}
void DrawQuadColorsSoftware(Bitmap*, const float*, const int8_t*) {}
void DrawBeamSoftware(Bitmap*, const float*, const float*, float) {}
void DrawBeamColorsSoftware(Bitmap*, const float*, const float*, float, const float*, const float*) {}
void DrawCombinedSoftware(Bitmap*, Bitmap*, float, float) {}

}  // namespace

void InstallSoftwareServices() {
    CoreInterface& t = core_interface;
    t.ReInitVideo = ReInitVideo;
    t.CreateBitmap = CreateBitmap;
    t.LoadBitmap = LoadBitmap;
    t.LoadFont = LoadFont;
    t.FindBitmap = FindBitmap;
    t.UploadBitmap = UploadBitmapSoftware;  // does nothing in software mode
    t.UploadFont = UploadFontSoftware;
    t.SetRenderTarget = SetRenderTarget;
    t.CopyScreenToBitmap = CopyScreenToBitmapSoftware;
    t.FillRect = FillRect;
    t.SetBlendMode = SetBlendMode;
    t.SetBlendPreset = SetBlendPreset;
    t.SetAlpha = SetAlpha;
    t.SetColor = SetColor;
    t.DrawBitmap = DrawBitmap;
    t.DrawBitmapRegion = DrawBitmapRegion;
    t.DrawBitmapF = DrawBitmapF;
    t.DrawBitmapRegionF = DrawBitmapRegionF;
    t.DrawBitmapRotated = DrawRotatedSoftware;
    t.DrawBitmapRotatedColor = DrawRotatedSoftware;
    t.DrawBitmapStretched = DrawStretchedSoftware;
    t.DrawBitmapRotatedScaled = DrawRotatedScaledSoftware;
    t.DrawBitmapQuad = DrawQuadSoftware;
    t.DrawBitmapQuadColors = DrawQuadColorsSoftware;
    t.DrawBitmapBeam = DrawBeamSoftware;
    t.DrawBitmapBeamColors = DrawBeamColorsSoftware;
    t.DrawLine = DrawLine;
    t.DrawBitmapCombined = DrawCombinedSoftware;
}

