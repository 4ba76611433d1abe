// The OpenGL back-end's record and its operations for video start-up and the rest of the
// engine: detection, start and teardown, the services installer, texture building and
// the rebuild of render targets after a restart.
#pragma once
#include <cstdint>
#include <vector>

#include "base/drawing_backend.h"
#include "quola/bitmap.h"
#include "quola/font.h"

// The OpenGL back-end's record (src/gl/gl_backend.cpp). Tests may empty it: OpenGL then
// counts as absent.
extern DrawingBackend opengl_backend;

// True when the OpenGL library can be loaded and the window system offers OpenGL.
bool DetectOpenGL();
// Starts OpenGL on a new main window with the host's video parameters; true when it runs.
bool InitOpenGL();
// Releases every texture, the context, the display mode and the window; installs the
// software services and unbinds the library. The OpenGL-active flag is left to callers.
void ShutdownOpenGL();
// Writes the 27 OpenGL services into the services table.
void InstallGLServices();
// Builds (or rebuilds) the bitmap's texture from its pixels (services slot 21).
void UploadBitmap(Bitmap* bitmap);
// Builds the font's atlas texture (services slot 22).
void UploadFont(Font* font);
// After a restart: every render target of the bitmap table gets a new framebuffer and
// texture of its size (cleared to opaque magenta, as a new target); true when the
// bitmap is a render target and was handled here.
bool RebuildRenderTarget(Bitmap* bitmap);
// Releases a render target's framebuffer and context record (ReleaseBitmap's step); also
// after OpenGL has stopped, for a target that outlived it.
void DestroyRenderTarget(Bitmap* bitmap);
// The OpenGL texture memory total; it keeps the last count after OpenGL stops.
int32_t GlTextureMemory();
// Presents the frame (the back buffer of the main window).
void SwapGlBuffers();
// The frame being drawn (the current read buffer) at the video size as 32-bit B, G, R, A
// words, rows top to bottom, for screenshots; false when OpenGL does not run.
bool ReadGlFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// What the window shows (the frame scaled into it, bars included) at the window's
// drawable size, rows top to bottom, for scaled screenshots; false when it cannot be read.
bool ReadGlWindow(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
