// Shared fixtures of the OpenGL back-end tests: a module record that records its
// events, the host, tables and back-end reset between tests, a start of OpenGL through
// video start-up, log lines from the console ring and read-back of the drawn frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quola/bitmap.h"
#include "quola/prog.h"

namespace gltest {

struct ModuleDouble {
    ProgInterface record{};
    std::vector<ProgEvent> events;
};
extern ModuleDouble module;

// Fresh host, services table, input tables, window, video, bitmap, font and OpenGL
// state; the module record installed with the mode; the log ring allocated.
void ResetAll(int32_t width = 160, int32_t height = 120, bool windowed = true);
// ResetAll, then StartVideo with use_3d set in the copy and the record.
bool StartWithOpenGL(int32_t width = 160, int32_t height = 120, bool windowed = true);
// Shuts video down (whichever back-end runs).
void StopVideo();

std::vector<std::string> LogLines();
bool Logged(const std::string& line);
// Every line appears, in this order, as a whole log line.
bool LoggedInOrder(const std::vector<std::string>& lines);

// The drawn frame (the current read buffer) as 0xAARRGGBB words, rows top to bottom.
struct Frame {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Frame ReadFrame(int32_t width, int32_t height);
// "expected 0xAARRGGBB, got 0xAARRGGBB" when the channels differ by more than tolerance.
std::string ComparePixel(uint32_t expected, uint32_t got, int tolerance = 0);

// A created bitmap (through the services table) of one colour, with its texture built.
Bitmap* SolidBitmap(const char* name, int32_t w, int32_t h, uint32_t color);
// A created bitmap whose pixel (x, y) is PackColor(x * 8, y * 8, 128, 255), texture built.
Bitmap* GradientBitmap(const char* name, int32_t w, int32_t h);

}  // namespace gltest

namespace gltest {

// One vertex as OpenGL's feedback mode reports it: screen position (y down) and the
// texture coordinates and colour it was drawn with.
struct FedVertex {
    float x, y;
    float r, g, b, a;
    float s, t;
};
// The vertices of the polygons the draw produced (feedback mode, nothing rasterised).
// Polygons cut by the viewport's edges are clipped, so draws should stay inside it.
std::vector<FedVertex> CaptureVertices(int32_t screen_height, void (*draw)(void*), void* context);

}  // namespace gltest
