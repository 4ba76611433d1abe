// The host's side of decoding an image file on disk: only a regular file of a bounded
// size reaches the codec, so a FIFO, device or huge file never blocks or floods a load.
// Apart from the binding itself, so tests that install their own codec table link it.
#include <cstdio>
#include <string>

#include "core/codec_binding.h"
#include "sys/fs.h"

bool DecodeImageFile(PictureCodecImage& image, const char* path, std::string* refusal) {
    if (refusal != nullptr) refusal->clear();
    if (!picture_codec || !picture_codec->DecodeFile || path == nullptr) return false;
    std::string reason;
    FILE* probe = SysOpenInputFile(path, "rb", kMaxImageFileBytes, nullptr, &reason);
    if (probe != nullptr) {
        std::fclose(probe);
    } else if (!SysPathIsMissing(path)) {
        if (refusal != nullptr) *refusal = reason;
        return false;
    }
    // A missing file is the codec's to report, like any file it cannot decode.
    return picture_codec->DecodeFile(&image, path) != 0;
}
