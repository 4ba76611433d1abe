// The console's frame-time graph: for each of the last 120 frames the time of the
// module's Frame, of the presentation (console, overlays, copy or buffer swap) and of
// the wait before the frame (the loop's wait and the message pump), in milliseconds.
#pragma once
#include <cstdint>

inline constexpr int kFrameGraphFrames = 120;

struct FrameGraphSample {
    float frame_ms = 0.0f;
    float present_ms = 0.0f;
    float wait_ms = 0.0f;
};

// RunFrame's marks: the frame starts, the module's Frame returned, presentation ended.
void FrameGraphFrameStart();
void FrameGraphModuleDone();
void FrameGraphPresented();
// Sample i of the last kFrameGraphFrames, 0 the oldest; count() of them are filled.
const FrameGraphSample& FrameGraphSampleAt(int i);
int FrameGraphCount();
// Draws the graph in the bottom-left corner through the table's drawing entries.
void DrawFrameGraph();
