// The host's side of decoding an image file: quola.ini's image limits are handed to the
// codec first, and only a regular file of a bounded size reaches it, so a FIFO, device or
// huge file never blocks or floods a load. Apart from the binding itself, so tests that
// install their own codec table link it.
#include "base/image_file.h"

#include <cstdio>
#include <string>

#include "base/codec_binding.h"
#include "base/config.h"
#include "sys/fs.h"

void ApplyImageLimits() {
    // Set before every decode: a game module may have called the entry itself.
    if (picture_codec && picture_codec->SetLimits)
        picture_codec->SetLimits(config.max_image_pixels, static_cast<int64_t>(config.max_image_memory) << 20);
}

bool DecodeImageMemory(PictureCodecImage& image, const char* path, const void* data, int32_t length) {
    if (!picture_codec || !picture_codec->DecodeMemory) return false;
    ApplyImageLimits();
    return picture_codec->DecodeMemory(&image, path, data, length) != 0;
}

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
    ApplyImageLimits();
    return picture_codec->DecodeFile(&image, path) != 0;
}
