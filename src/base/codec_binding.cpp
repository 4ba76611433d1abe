// Finds and binds picture_codec.dll: the current directory, beside the executable,
// then the installed layout ../lib/quola relative to it.
#include "base/codec_binding.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"
#include "sys/dynlib.h"
#include "sys/fs.h"

PictureCodecInterface* picture_codec = nullptr;

namespace {
void* codec_library = nullptr;
PictureCodecInterface codec_own_table{};
const char kCodecFile[] = "picture_codec.dll";
}  // namespace

bool LoadCodecModule() {
    std::string exe_dir = SysExecutableDir();
    const std::string candidates[] = {
        std::string("./") + kCodecFile,
        exe_dir + kCodecFile,
        exe_dir + "../lib/quola/" + kCodecFile,
    };
    char reasons[1024] = "";  // why each place failed, for the log and the terminal
    for (const std::string& path : candidates) {
        codec_library = SysLoadLibrary(path.c_str());
        if (codec_library) break;
        const size_t used = std::strlen(reasons);
        std::snprintf(reasons + used, sizeof reasons - used, "%s%s", used ? "; " : "", SysLibraryError());
    }
    if (codec_library) {
        auto get = reinterpret_cast<U_GetInterfaceFn>(SysGetSymbol(codec_library, PICTURE_CODEC_ENTRY));
        picture_codec = get ? get() : nullptr;
        if (!picture_codec)
            std::snprintf(reasons, sizeof reasons, "%s", get ? "U_GetInterface returned null" : SysLibraryError());
    }
    if (!picture_codec) {
        if (codec_library) SysFreeLibrary(codec_library);
        codec_library = nullptr;
        LogFatal("<= Missing file: 'picture_codec.dll'.\n", reasons);
        return false;
    }
    codec_own_table = *picture_codec;
    if (!picture_codec->SetLimits)  // an older codec: the host checks what it can after decoding
        Log("WARNING: picture_codec.dll takes no image limits: max_image_memory is not applied, and "
            "max_image_pixels is checked after decoding\n");
    return true;
}

void UnloadCodecModule() {
    picture_codec = nullptr;
    if (codec_library) SysFreeLibrary(codec_library);
    codec_library = nullptr;
}

const PictureCodecInterface* CodecOwnTable() { return picture_codec ? &codec_own_table : nullptr; }

// Deliberate: docs/deliberate-behaviours.md#codec-lines-after
extern "C" void CodecLogSink(const char* text) { LogAfterLine(text); }

void ReleaseCodecPixels(void* pixels) {
    if (!pixels || !picture_codec || !picture_codec->ReleaseImage) return;
    // The codec identifies an image by its pixel pointer alone.
    PictureCodecImage image{};
    image.pixels = static_cast<uint8_t*>(pixels);
    picture_codec->ReleaseImage(&image);
}
