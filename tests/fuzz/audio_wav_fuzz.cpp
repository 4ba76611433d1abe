// Fuzz target: the WAV reader over arbitrary bytes, then the in-memory fill of the result.
#include <cstdlib>
#include <cstring>

#include "audio/mixer_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    mixr::state.log_fn = nullptr;
    auto* bytes = static_cast<uint8_t*>(std::malloc(size + 1));
    if (size) std::memcpy(bytes, data, size);
    MixrSample sample{};
    if (mixr::ReadWav(&sample, bytes, static_cast<int32_t>(size))) {
        mixr::MixrChannel channel;
        channel.sample = &sample;
        channel.loop = size & 1;
        static uint8_t out[8192];
        mixr::FillMemoryPcm(sizeof out, &channel, out);
    }
    std::free(sample.data);
    return 0;
}
