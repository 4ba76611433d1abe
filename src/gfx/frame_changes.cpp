/*
 * Two marks in gfx decide whether a take returns true: each take clears the drawn one, while a
 * hand-out stays set unless a HostFrameBufferLookup restores the earlier value.
 */
#include "gfx/frame_changes.h"

#include "gfx/gfx_state.h"

void NoteFrameBufferDrawn() { gfx.frame_buffer_drawn = true; }

Bitmap* HandToModule(Bitmap* bitmap) {
    if (bitmap && bitmap == gfx.frame_buffer) gfx.frame_buffer_handed_out = true;
    return bitmap;
}

bool TakeFrameBufferChanged() {
    const bool changed = gfx.frame_buffer_drawn || gfx.frame_buffer_handed_out;
    gfx.frame_buffer_drawn = false;
    return changed;
}

HostFrameBufferLookup::HostFrameBufferLookup() : handed_out_before_(gfx.frame_buffer_handed_out) {}

HostFrameBufferLookup::~HostFrameBufferLookup() { gfx.frame_buffer_handed_out = handed_out_before_; }
