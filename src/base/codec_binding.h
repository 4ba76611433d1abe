// Binding of the image codec module picture_codec.dll.
#pragma once
#include <string>

#include "quola/picture_codec.h"

// The codec's table, null until LoadCodecModule succeeded.
extern PictureCodecInterface* picture_codec;
// Loads the module (current directory, beside the executable, ../lib/quola);
// on failure logs the missing-file line and returns false (no message box here).
bool LoadCodecModule();
void UnloadCodecModule();
// The codec's table as the codec filled it when it was loaded (null before), so that
// entries a game module wrote into it can be put back.
const PictureCodecInterface* CodecOwnTable();
// The codec's message function: its lines go to the log after the line being written.
extern "C" void CodecLogSink(const char* text);
// Hands the pixels back to the codec, identified by the pixel pointer alone.
void ReleaseCodecPixels(void* pixels);

// Largest image file the host hands to the codec's decode-from-file.
inline constexpr long long kMaxImageFileBytes = 256LL << 20;
// The codec's decode-from-file for a file on disk, after the host has checked that the
// path is a regular file of at most kMaxImageFileBytes (never blocking on a FIFO or
// device). False without a codec, on a failed decode, or when refused: *refusal (may be
// null) then gets the reason, for the caller to log once its own line is complete.
bool DecodeImageFile(PictureCodecImage& image, const char* path, std::string* refusal);
