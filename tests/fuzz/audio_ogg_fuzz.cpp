// Fuzz target: the Ogg Vorbis loader over memory (decode or stream), then a channel
// decoder over the same bytes with a looping streamed fill.
#include <cstdlib>
#include <cstring>

#include "audio/mixer_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    mixr::state.log_fn = nullptr;
    auto* bytes = static_cast<uint8_t*>(std::malloc(size + 1));
    if (size) std::memcpy(bytes, data, size);
    MixrSample sample{};
    sample.load_flags = size & 1;  // streamed for odd sizes, by the size rule otherwise
    if (mixr::ReadOggVorbis(&sample, bytes, static_cast<int32_t>(size)) && sample.type == MIXR_SAMPLE_OGG) {
        mixr::MixrChannel channel;
        channel.sample = &sample;
        channel.loop = 1;
        static uint8_t out[16384];
        mixr::FillOggStream(sizeof out, &channel, out);
        mixr::FillOggStream(sizeof out, &channel, out);
        mixr::EndOggVorbisDecoding(&channel);
    }
    std::free(sample.data);
    return 0;
}
