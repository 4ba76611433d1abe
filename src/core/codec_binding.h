// Binding of the image codec module picture_codec.dll.
#pragma once
#include "quola/picture_codec.h"

// The codec's table, null until LoadCodecModule succeeded.
extern PictureCodecInterface* picture_codec;
// Loads the module (current directory, beside the executable, ../lib/quola);
// on failure logs the missing-file line and returns false (no message box here).
bool LoadCodecModule();
void UnloadCodecModule();
// The codec's message function: its lines go to the log after the line being written.
extern "C" void CodecLogSink(const char* text);
// Hands the pixels back to the codec, identified by the pixel pointer alone.
void ReleaseCodecPixels(void* pixels);
