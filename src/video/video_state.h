// The software video back-end's state (the surface device, its surfaces, the chosen
// depth) and the frame counters, shared by the files of this folder.
#pragma once
#include <cstdint>
#include <vector>

#include "quola/bitmap.h"
#include "sys/display.h"

struct MainWindowGeometry;  // input/window_proc.h

struct VideoState {
    // Display back-end.
    bool library_loaded = false;   // the display library is loaded (LoadDirectDraw)
    DisplayDevice* ddraw = nullptr;
    DisplaySurface* front_surface = nullptr;
    DisplaySurface* back_surface = nullptr;
    bool device_up = false;        // InitDevice finished, no teardown since
    // Frame counters.
    int32_t frame_count = 0;
    float frame_time = 0.0f;
    float frames_per_second = 0.0f;
    float cursor_phase = 0.0f;
};
extern VideoState video;

// Back-end steps (the surface device back-end).
bool DetectDirectDraw();
bool LoadDirectDraw();
void UnloadDirectDraw();
bool InitDevice();
// The client geometry from the display device once InitDevice has finished (the software
// record's query_geometry).
void SoftwareQueryGeometry(MainWindowGeometry& geometry);
DisplaySurface* CreateBackBuffer(int32_t width, int32_t height);
void ReleaseDirectDraw();
// Restores the display mode, releases everything, unloads and destroys the window.
void TeardownDirectDraw();
bool RestartVideoBackend();
// ReInitVideo of either back-end: event 15/0, teardown, the module's mode, restart
// (software when OpenGL fails), event 15/1. backend_tag names it in the log line.
uint8_t ReInitVideoAfter(const char* backend_tag, void (*teardown)());

// Converts the frame buffer into locked surface memory at the given depth and pitch.
void ConvertFrame(const uint32_t* pixels, int32_t width, int32_t height, uint8_t* dest, int32_t pitch, int32_t bits);
// Lock, convert, unlock and copy to the window (the software presentation).
void PresentSoftwareFrame();


// Back to the start state (tests).
void ResetVideoState();
