// Video start-up, the per-frame presentation and the services this folder owns.
#pragma once
#include <cstdint>

extern "C" {
float GetFps(void);
uint8_t ReInitVideo(void);
}
// Creates the main window and the back-end for the host's copy of the video mode.
bool StartVideo();
// Shuts the back-end down and destroys the main window.
void ShutdownVideo();
// One frame: the module's Frame, the console overlay, presentation. elapsed_ms is the
// time since the previous frame's start; more than 1000 ms (or a negative value, which
// only a clock difference past 2^31 ms can give) counts as 100 ms.
void RunFrame(int32_t elapsed_ms);
// The console overlay of the frame being drawn (font 0; nothing without a font).
void DrawConsole();
// Writes the last presented frame as a BMP file; false (logged) when there is none.
bool SaveScreenshotBMP(const char* path);
