// Whether the frame buffer may hold pixels the window does not show yet, so that the
// software present can show an unchanged frame again without converting it. The frame
// buffer counts as changed when software drawing targeted it, when it was given new
// pixels, and on every present once the module has been handed its record (it may then
// write the pixels itself, which nothing here can see). Host code that writes the frame
// buffer's pixels other than through the drawing entries calls NoteFrameBufferDrawn.
#pragma once
#include "quola/bitmap.h"

// The frame buffer was drawn into or given new pixels.
void NoteFrameBufferDrawn();
// A bitmap record returned to the module: when it is the frame buffer, every later
// present converts the frame (until the process ends; the module may keep the pointer).
Bitmap* HandToModule(Bitmap* bitmap);
// True when the frame may differ from the one the last present converted; clears the
// drawn mark (not the handed-out one).
bool TakeFrameBufferChanged();

// The host's own lookup of the frame buffer record by name (video start-up): the record
// returned to the host during its lifetime does not count as handed to the module.
class HostFrameBufferLookup {
public:
    HostFrameBufferLookup();
    ~HostFrameBufferLookup();
    HostFrameBufferLookup(const HostFrameBufferLookup&) = delete;
    HostFrameBufferLookup& operator=(const HostFrameBufferLookup&) = delete;

private:
    bool handed_out_before_;
};
