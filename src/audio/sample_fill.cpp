// The two fill routines behind FillHalf: in-memory PCM and streamed Ogg Vorbis, with the
// per-channel decoders over the sample's shared compressed bytes and the memory callbacks.
#include <cstdio>
#include <cstring>

#include "audio/mixer_internal.h"

namespace mixr {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The three fields a read needs, from the loader's source or from a channel.
struct SourceView {
    const uint8_t* bytes;
    int32_t length;
    int32_t* position;
};

size_t ReadFrom(SourceView v, void* destination, size_t size, size_t count) {
    if (v.bytes == nullptr || *v.position < 0 || *v.position >= v.length) return 0;
    size_t left = static_cast<size_t>(v.length - *v.position);
    size_t k = size * count;
    if (k > left) k = left;
    std::memcpy(destination, v.bytes + *v.position, k);
    *v.position += static_cast<int32_t>(k);
    return k;
}

// Only the low 32 bits of the offset count; the result is kept inside the bytes.
int SeekIn(SourceView v, ogg_int64_t offset, int whence) {
    int64_t low = static_cast<int32_t>(static_cast<uint32_t>(offset & 0xFFFFFFFF));
    int64_t target;
    if (whence == SEEK_SET)
        target = low;
    else if (whence == SEEK_CUR)
        target = *v.position + low;
    else if (whence == SEEK_END)
        target = v.length + low;
    else
        return 0;
    if (target < 0) target = 0;
    if (target > v.length) target = v.length;
    *v.position = static_cast<int32_t>(target);
    return 0;
}

SourceView MemoryView(void* source) {
    auto* m = static_cast<MemorySource*>(source);
    return {m->bytes, m->length, &m->position};
}

SourceView ChannelView(void* source) {
    auto* c = static_cast<MixrChannel*>(source);
    if (c->sample == nullptr) return {nullptr, 0, &c->read_pos};
    return {c->sample->data, c->sample->data_bytes, &c->read_pos};
}

size_t MemoryRead(void* d, size_t size, size_t count, void* s) { return ReadFrom(MemoryView(s), d, size, count); }
int MemorySeek(void* s, ogg_int64_t offset, int whence) { return SeekIn(MemoryView(s), offset, whence); }
long MemoryTell(void* s) { return static_cast<MemorySource*>(s)->position; }
size_t ChannelRead(void* d, size_t size, size_t count, void* s) { return ReadFrom(ChannelView(s), d, size, count); }
int ChannelSeek(void* s, ogg_int64_t offset, int whence) { return SeekIn(ChannelView(s), offset, whence); }
long ChannelTell(void* s) { return static_cast<MixrChannel*>(s)->read_pos; }
int NoClose(void*) { return 0; }

void Zero(uint8_t* destination, int32_t from, int32_t to) {
    if (to > from) std::memset(destination + from, 0, static_cast<size_t>(to - from));
}

}  // namespace

ov_callbacks MemoryCallbacks() { return ov_callbacks{MemoryRead, MemorySeek, NoClose, MemoryTell}; }
ov_callbacks ChannelCallbacks() { return ov_callbacks{ChannelRead, ChannelSeek, NoClose, ChannelTell}; }

bool BeginOggVorbisDecoding(MixrChannel* c) {
    Lock hold(state.lock);
    c->read_pos = 0;
    if (c->decoding) {
        MixerLog(0, "MIXR: BeginOggVorbisDecoding, Warning, ogg decoding already started!\n");
        ov_clear(&c->decoder);  // the old decoder would otherwise be lost
    }
    c->decoding = 1;
    std::memset(&c->decoder, 0, sizeof c->decoder);
    if (ov_open_callbacks(c, &c->decoder, nullptr, 0, ChannelCallbacks()) < 0) {
        MixerLog(0, "cb: Input does not appear to be an Ogg bitstream.\n");
        return false;
    }
    return true;
}

void EndOggVorbisDecoding(MixrChannel* c) {
    Lock hold(state.lock);
    if (!c->decoding) MixerLog(0, "MIXR: EndOggVorbisDecoding, Warning, ogg decoding not started!\n");
    c->decoding = 0;
    ov_clear(&c->decoder);
}

int32_t FillMemoryPcm(int32_t n, MixrChannel* c, uint8_t* destination) {
    const MixrSample* s = c->sample;
    const int32_t d = s ? s->data_bytes : 0;
    int32_t written = 0;
    while (written < n) {
        if (c->read_pos >= d) {
            // A looping sample without bytes would loop for ever: it ends the fill instead.
            if (!c->loop || d <= 0) {
                Zero(destination, written, n);
                return written;
            }
            c->read_pos = 0;
        }
        int32_t k = d - c->read_pos;
        if (k > n - written) k = n - written;
        std::memcpy(destination + written, s->data + c->read_pos, static_cast<size_t>(k));
        written += k;
        c->read_pos += k;
    }
    return written;
}

int32_t FillOggStream(int32_t n, MixrChannel* c, uint8_t* destination) {
    if (!c->decoding) BeginOggVorbisDecoding(c);
    int32_t written = 0;
    int errors = 0;
    bool rewound = false;  // set by a rewind, cleared by any bytes after it
    int link = 0;
    while (written < n) {
        long r = ov_read(&c->decoder, reinterpret_cast<char*>(destination + written), n - written, 0, 2, 1, &link);
        if (r > 0) {
            written += static_cast<int32_t>(r);
            errors = 0;
            rewound = false;
        } else if (r == 0) {
            // A stream that yields nothing after rewinding ends the fill with silence.
            if (!c->loop || rewound || ov_pcm_seek(&c->decoder, 0) != 0) {
                Zero(destination, written, n);
                return written;
            }
            rewound = true;
        } else if (++errors > kMaxDecodeErrors) {
            Zero(destination, written, n);
            return written;
        }
    }
    return written;
}

}  // namespace mixr
