/* CoreInterface: the version word 6 and the 68 engine services, in slot order.
   Back-end changes rewrite entries: take each service from the table at every call.
   Every service runs on the main thread. bool is an 8-bit value, 0 false, 1 true. */
#ifndef QUOLA_CORE_H
#define QUOLA_CORE_H

#include <stdint.h>
#include <stdio.h>
#include "bitmap.h"
#include "font.h"
#include "mixr.h"
#include "net.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUOLA_CORE_VERSION 6
#define QUOLA_CORE_SLOTS 68

/* Input codes of ReadKey / GetInputValue besides the virtual-key codes 0..255. */
#define QUO_IN_POINTER_X 0x1F8
#define QUO_IN_POINTER_Y 0x1F9
#define QUO_IN_WHEEL     0x1FB
#define QUO_IN_LBUTTON   0x1FE
#define QUO_IN_RBUTTON   0x1FF
#define QUO_IN_MBUTTON   0x200
#define QUO_IN_RAW_MOUSE 524   /* raw mice: 20 codes per mouse from here */

typedef struct CoreInterface {
    int32_t version; /* slot 0: QUOLA_CORE_VERSION */
    /* 1: printf-style line to the console ring and the log file; returns characters formatted */
    int32_t (*Log)(const char* format, ...);
    /* 2: returns true; ignores arguments */
    uint8_t (*AlwaysTrue)(void);
    /* 3: does nothing; ignores arguments */
    void (*NoOp)(void);
    /* 4: frames per second of the last measurement */
    float (*GetFps)(void);
    /* 5: restart the video with the mode now written in the module's record */
    uint8_t (*ReInitVideo)(void);
    /* 6: set the resource base (backslashes become '/', a '/' is appended) and open its pak; index only logged */
    void (*SetResourceBase)(int32_t index, const char* path);
    /* 7: the current resource base, always ending in '/' once set */
    const char* (*GetResourceBase)(void);
    /* 8: input state of code before its "went down" bit 0 is cleared */
    int32_t (*ReadKey)(int32_t code);
    /* 9: float input value of code */
    float (*GetInputValue)(int32_t code);
    /* 10: write an input state (pointer codes also move the pointer) */
    void (*SetInputState)(int32_t code, int32_t value);
    /* 11: write a float input value */
    void (*SetInputValue)(int32_t code, float value);
    /* 12: choose the cursor by name; null hides it */
    void (*SelectCursor)(const char* name);
    /* 13: a bitmap of width x height (pixels uninitialised); same name with pixels returns it; null on failure */
    Bitmap* (*CreateBitmap)(const char* name, int32_t width, int32_t height, uint32_t flags);
    /* 14: load an image or sequence by name; never null (a failed load has no pixels) */
    Bitmap* (*LoadBitmap)(const char* name);
    /* 15: register a sound or play list by name; returns its registry entry */
    SoundEntry* (*RegisterSound)(const char* name);
    /* 16: load a font by name; never null */
    Font* (*LoadFont)(const char* name);
    /* 17: the bitmap of that exact name, or null */
    Bitmap* (*FindBitmap)(const char* name);
    /* 18: write the font as a .qft file at path; true when written */
    uint8_t (*SaveFont)(Font* font, const char* path);
    /* 19: release a named bitmap (name, pixels, frames, texture); true when released */
    uint8_t (*ReleaseBitmap)(Bitmap* bitmap);
    /* 20: release only the pixels; true when pixels were handed back */
    uint8_t (*ReleaseBitmapPixels)(Bitmap* bitmap);
    /* 21: rebuild the bitmap's texture from its pixels; nothing in software mode */
    void (*UploadBitmap)(Bitmap* bitmap);
    /* 22: rebuild the font's atlas texture; nothing in software mode */
    void (*UploadFont)(Font* font);
    /* 23: show frame index of a sequence */
    void (*SelectFrame)(Bitmap* bitmap, int32_t frame);
    /* 24: master volume 0..1 */
    void (*SetMasterVolume)(float volume);
    /* 25: play a registered sound once; returns the sound id, 0 not started, 0xFFFFFFFF without device or entry */
    uint32_t (*PlaySound)(SoundEntry* entry, float volume, float pan);
    /* 26: stop a sound; 0xFFFFFFFF stops every sound */
    void (*StopSound)(uint32_t id);
    /* 27: set a sound's volume */
    void (*SetSoundVolume)(uint32_t id, float volume);
    /* 28: switch a sound's looping (low byte of the argument) */
    void (*SetSoundLoop)(uint32_t id, uint8_t on);
    /* 29: 1 while the sound plays or is paused, else 0 */
    int32_t (*IsSoundPlaying)(uint32_t id);
    /* 30: the registry entry of the sound on that channel, or null */
    SoundEntry* (*GetChanSound)(uint32_t id);
    /* 31: fade a sound to target volume over seconds */
    void (*FadeSound)(uint32_t id, float target, float seconds);
    /* 32: draw into bitmap (null: the frame buffer); flags QUO_GL_RENDER_TARGET; true on success */
    uint8_t (*SetRenderTarget)(Bitmap* bitmap, uint32_t flags);
    /* 33: copy a screen region into a bitmap; false in software mode */
    uint8_t (*CopyScreenToBitmap)(Bitmap* bitmap, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h);
    /* 34: fill a rectangle with the draw colour and alpha */
    void (*FillRect)(int32_t x, int32_t y, int32_t width, int32_t height);
    /* 35: software: mode and sub of the span table; OpenGL: source and destination factor */
    uint8_t (*SetBlendMode)(int32_t a, int32_t b);
    /* 36: choose a blend preset */
    uint8_t (*SetBlendPreset)(int32_t preset);
    /* 37: global alpha 0..1 */
    void (*SetAlpha)(float alpha);
    /* 38: draw colour, components 0..1 */
    void (*SetColor)(float red, float green, float blue);
    /* 39: text flags (QUO_TEXT_*) and wrap width (<= 1 means none) */
    void (*SetTextLayout)(int32_t flags, int32_t wrap_width);
    /* 40: draw a bitmap with its top left corner at x, y */
    void (*DrawBitmap)(Bitmap* bitmap, int32_t x, int32_t y);
    /* 41: draw the region sx0..sx1, sy0..sy1 of a bitmap at x, y */
    void (*DrawBitmapRegion)(Bitmap* bitmap, int32_t x, int32_t y, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1);
    /* 42: DrawBitmap with float coordinates (truncated in software mode) */
    void (*DrawBitmapF)(Bitmap* bitmap, float x, float y);
    /* 43: DrawBitmapRegion with float values */
    void (*DrawBitmapRegionF)(Bitmap* bitmap, float x, float y, float sx0, float sy0, float sx1, float sy1);
    /* 44: rotated about its centre cx, cy (radians); software: drawn centred, unrotated */
    void (*DrawBitmapRotated)(Bitmap* bitmap, float cx, float cy, float angle);
    /* 45: as 44, tinted with the draw colour */
    void (*DrawBitmapRotatedColor)(Bitmap* bitmap, float cx, float cy, float angle);
    /* 46: stretched to width x height; software: drawn unscaled at x, y */
    void (*DrawBitmapStretched)(Bitmap* bitmap, float x, float y, float width, float height);
    /* 47: rotated and scaled about cx, cy; software: drawn centred */
    void (*DrawBitmapRotatedScaled)(Bitmap* bitmap, float cx, float cy, float angle, float scale);
    /* 48: onto a free quad (eight floats); nothing in software mode */
    void (*DrawBitmapQuad)(Bitmap* bitmap, const float* corners);
    /* 49: free quad with sixteen signed-byte corner colours; nothing in software mode */
    void (*DrawBitmapQuadColors)(Bitmap* bitmap, const float* corners, const int8_t* colors);
    /* 50: a band from p0 to p1 of the given width; nothing in software mode */
    void (*DrawBitmapBeam)(Bitmap* bitmap, const float* p0, const float* p1, float width);
    /* 51: a band with end colours c0, c1 (four floats each); nothing in software mode */
    void (*DrawBitmapBeamColors)(Bitmap* bitmap, const float* p0, const float* p1, float width, const float* c0, const float* c1);
    /* 52: printf-style text at x, y; returns the width of the widest line */
    int32_t (*DrawText)(Font* font, int32_t x, int32_t y, const char* format, ...);
    /* 53: a line from x0, y0 to x1, y1 in the draw colour; the first value is ignored */
    void (*DrawLine)(int32_t ignored, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    /* 54: width in pixels of printf-style text; 0 for a null font or format */
    int32_t (*MeasureText)(Font* font, const char* format, ...);
    /* 55: a bitmap combined with a second one; nothing in software mode */
    void (*DrawBitmapCombined)(Bitmap* bitmap, Bitmap* second, float x, float y);
    /* 56: a named interface ("MIXR", "PictureCodec", "Solvane" with "GetInterface") or an action */
    void* (*GetInterface)(const char* category, const char* query);
    /* 57: open a game file (pak member first, then disk); *size_out gets its size; null when missing */
    FILE* (*OpenFile)(const char* name, const char* mode, int32_t* size_out);
    /* 58: close a stream from OpenFile */
    void (*CloseFile)(FILE* stream);
    /* 59: next byte, or -1 at the end */
    int32_t (*ReadChar)(FILE* stream);
    /* 60: set the position (origin 0 start, 1 current, 2 end); 0 on success */
    int32_t (*SeekFile)(FILE* stream, int32_t offset, int32_t origin);
    /* 61: read size bytes into buffer; 1 when all were read, else 0 */
    int32_t (*ReadBlock)(void* buffer, int32_t size, FILE* stream);
    /* 62: open a server endpoint on port (flags NET_RAW); null on failure */
    NetHost* (*NET_StartServer)(uint32_t port, uint32_t flags);
    /* 63: open a client endpoint to address:port with an intro value; null on failure */
    NetHost* (*NET_ConnectServer)(const char* address, uint32_t port, uint32_t intro, uint32_t flags);
    /* 64: close an endpoint or connection */
    void (*NET_CloseNet)(NetHost* host);
    /* 65: send one packet from an endpoint (flags NET_RAW); true when sent */
    uint8_t (*SendPacket)(NetHost* host, NetPacket* packet, uint32_t flags);
    /* 66: take one waiting packet, or null; data valid until the next receive */
    NetPacket* (*ReceivePacket)(NetHost* host);
    /* 67: request the orderly end after the current frame */
    void (*Quit)(void);
    /* 68: returns true */
    uint8_t (*ValidateRegistry)(void);
} CoreInterface;

#ifdef __cplusplus
}
#endif

#endif
