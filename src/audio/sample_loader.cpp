// Sample loading: the sample table cache by exact name, the WAV reader (RIFF chunks,
// 16-bit PCM, 8-bit converted at load) and the Ogg Vorbis loader with its choice
// between decoding at load time and streaming while playing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/mixer_internal.h"
#include "files/files.h"
#include "files/pak.h"
#include "sys/fs.h"

namespace mixr {

namespace {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// Builds the value byte by byte, low byte first, so it works at an odd address and whatever the
// byte order of the host.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// What WalkWavChunks found. The other fields mean something only once have_fmt or have_data is
// set, which ReadWav checks first; data_offset counts from the start of the file.
struct WavFormat {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t bytes_per_second = 0;
    uint16_t bits = 0;
    bool have_fmt = false;
    bool have_data = false;
    uint32_t data_offset = 0;
    uint32_t data_bytes = 0;
};

// Walks the RIFF chunks after the 12-byte file header; the data size is cut to the file.
WavFormat WalkWavChunks(const uint8_t* bytes, uint32_t size) {
    WavFormat w;
    // 64 bits wide, so a chunk length close to 4 GiB moves the position past the file instead of
    // wrapping back into it.
    uint64_t pos = 12;
    // A full 8-byte chunk header must fit, which also keeps the subtraction for the available
    // bytes from going below zero. The two chunks may come in either order, and the first of each
    // kind counts.
    while (pos + 8 <= size && !(w.have_fmt && w.have_data)) {
        const uint8_t* chunk = bytes + pos;
        uint32_t length = Read32(chunk + 4);
        uint64_t body = pos + 8;
        uint64_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !w.have_fmt) {
            // The fields read below reach to byte 16 of the body. A shorter chunk returns with
            // have_fmt still false, so ReadWav refuses the file.
            if (length < 16 || available < 16) return w;
            const uint8_t* f = bytes + body;
            w.format = Read16(f);
            w.channels = Read16(f + 2);
            w.bytes_per_second = Read32(f + 8);
            w.bits = Read16(f + 14);
            // The extensible form names the real encoding in its sub-format.
            if (w.format == kWaveFormatExtensible)
                w.format = (length >= 40 && available >= 40) ? Read16(f + 24) : 0;
            w.have_fmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !w.have_data) {
            w.have_data = true;
            w.data_offset = static_cast<uint32_t>(body);
            w.data_bytes = static_cast<uint32_t>(length < available ? length : available);
        }
        // RIFF pads chunks of odd length to an even one: a body at 20 with length 5 puts the next
        // header at 26. A length past the end of the file simply ends the loop.
        pos = body + length + (length & 1u);
    }
    return w;
}

// Chooses the reader by name alone, in either letter case; the content of the file is not looked
// at here.
bool EndsWithOgg(const char* name) {
    size_t n = std::strlen(name);
    if (n < 4) return false;
    const char* e = name + n - 4;
    return e[0] == '.' && (e[1] == 'o' || e[1] == 'O') && (e[2] == 'g' || e[2] == 'G') && (e[3] == 'g' || e[3] == 'G');
}

// Drops the sample data and sets the other fields back to their defaults, but keeps the name and
// load flags. With its name kept, a table record is still found by LoadSample, so a bad file is
// not read again at each request.
void ResetRecord(MixrSample* s) {
    char* name = s->name;
    uint32_t flags = s->load_flags;
    std::free(s->data);
    *s = MixrSample{};
    s->name = name;
    s->load_flags = flags;
}

}  // namespace

// Tries the pak first, then the file system. The caller owns the returned buffer and must free it;
// on null, size_out is left unwritten. The refusal text is filled only when the path exists but
// could not be opened, so a merely missing file stays without one.
uint8_t* ReadSoundFile(const char* name, int32_t* size_out, std::string* refusal) {
    FILE* f = nullptr;
    int64_t size = -1;
    if (main_pak.file != nullptr) {
        PakEntry entry;
        f = FindPakMember(main_pak, entry, name, "rb");
        if (f != nullptr) size = entry.size;
    }
    if (f == nullptr) {
        std::string reason;
        // Never blocks on a FIFO or device, never reads more than a loader can hold.
        f = SysOpenInputFile(name, "rb", kMaxResourceFileBytes, &size, &reason);
        if (f == nullptr) {
            if (refusal != nullptr && !SysPathIsMissing(name)) *refusal = reason;
            return nullptr;
        }
    }
    // A size taken from a pak entry has not passed the limit given to SysOpenInputFile, so it is
    // checked here.
    if (size < 0 || size > kMaxResourceFileBytes) {
        std::fclose(f);
        return nullptr;
    }
    // The extra byte keeps an empty file apart from a failed allocation, since malloc(0) may
    // return null.
    auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (bytes == nullptr) {
        std::fclose(f);
        return nullptr;
    }
    // A short read (a truncated pak) keeps what is there.
    size_t got = std::fread(bytes, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    *size_out = static_cast<int32_t>(got);
    return bytes;
}

// Takes over the file bytes and frees them on each path; the converted samples go into a buffer of
// their own. On failure the record goes through ResetRecord.
bool ReadWav(MixrSample* s, uint8_t* bytes, int32_t size) {
    s->type = MIXR_SAMPLE_PCM;
    WavFormat w = size >= 12 ? WalkWavChunks(bytes, static_cast<uint32_t>(size)) : WavFormat{};
    bool supported = w.have_fmt && w.have_data && w.format == kWaveFormatPcm && (w.channels == 1 || w.channels == 2) &&
                     (w.bits == 16 || w.bits == 8);
    if (!supported) {
        MixerLog(0, " Unsupported or BAD sample format");
        ResetRecord(s);
        std::free(bytes);
        return false;
    }
    s->channels = w.channels;
    s->bits = 16;  // 8-bit files are converted below; the channel buffers take 16-bit
    // The rate comes from the byte rate: 176400 bytes per second in 16-bit stereo is 176400 / 2 /
    // 2 = 44100. The check above rules out a zero divisor.
    s->rate = static_cast<int32_t>(w.bytes_per_second / (w.bits / 8u) / w.channels);
    uint32_t in_block = (w.bits / 8u) * w.channels;
    // With 1003 data bytes, 16-bit stereo has blocks of 4 and gives 250 frames, so 1000 bytes are
    // kept. 8-bit mono gives 1003 frames, which grow to 2006 bytes.
    uint32_t frames = w.data_bytes / in_block;  // a trailing part frame is dropped
    s->data_bytes = static_cast<int32_t>(frames * 2u * w.channels);
    double denominator = static_cast<double>(s->rate) * s->channels * 2.0;
    MixerLog(0, " %d/%d/%d WAV (%.2fs)", s->rate, s->bits, s->channels,
             denominator > 0 ? s->data_bytes / denominator : 0.0);
    s->data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(s->data_bytes) + 1));
    if (s->data == nullptr) {
        ResetRecord(s);
        std::free(bytes);
        return false;
    }
    const uint8_t* src = bytes + w.data_offset;
    if (w.bits == 16) {
        std::memcpy(s->data, src, static_cast<size_t>(s->data_bytes));
    } else {
        // 8-bit PCM is unsigned around 128.
        uint32_t count = frames * w.channels;
        for (uint32_t i = 0; i < count; ++i) {
            // Maps 0 to -32768, 128 to 0 and 255 to 32512. The low byte is stored first, the same
            // order the Ogg decoder is asked for.
            int16_t v = static_cast<int16_t>((static_cast<int>(src[i]) - 128) * 256);
            s->data[2 * i] = static_cast<uint8_t>(v & 0xFF);
            s->data[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    }
    std::free(bytes);
    return true;
}

// Takes over the file bytes: they are freed when opening fails or after decoding, but become the
// record's data when the sound is streamed. A failed open returns before the record is touched, so
// no reset is needed.
bool ReadOggVorbis(MixrSample* s, uint8_t* bytes, int32_t size) {
    // The decoder keeps a pointer to this local, so vf must be cleared before the function
    // returns.
    MemorySource source{bytes, size, 0};
    OggVorbis_File vf;
    std::memset(&vf, 0, sizeof vf);
    if (ov_open_callbacks(&source, &vf, nullptr, 0, MemoryCallbacks()) < 0) {
        MixerLog(0, "Input does not appear to be an Ogg bitstream.\n");
        std::free(bytes);
        return false;
    }
    vorbis_info* info = ov_info(&vf, -1);
    s->channels = info ? info->channels : 0;
    s->rate = info ? static_cast<int32_t>(info->rate) : 0;
    s->bits = 16;
    int64_t total = ov_pcm_total(&vf, -1);
    // Size as 16-bit PCM: 44100 stereo frames take 44100 * 2 * 2 = 176400 bytes. An unknown total,
    // which vorbisfile reports as negative, counts as 0.
    int64_t length = total > 0 ? total * 2 * s->channels : 0;
    MixerLog(0, " %d/%d/%d Ogg (%.2fs)", s->rate, 16, s->channels, ov_time_total(&vf, -1));

    bool stream;
    // The stream flag decides first, then a short sound is decoded. A longer one is streamed only
    // if no flag at all was given; with another flag set it is decoded, up to the cap below.
    if (s->load_flags & kLoadStream)
        stream = true;
    else if (length <= kDecodeLimitBytes)
        stream = false;
    else
        stream = s->load_flags == 0;
    if (!stream && length > kDecodeAllocationCap) {
        // A stated length this large is not decoded into memory (nor trusted to fit 32 bits).
        MixerLog(0, " too long to decode (%lld bytes),", static_cast<long long>(length));
        stream = true;
    }

    if (!stream) {
        MixerLog(0, " decoded to PCM");
        s->type = MIXR_SAMPLE_PCM;
        // What decoding does not reach (errors, a shorter stream) stays silence.
        s->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length) + 1, 1));
        s->data_bytes = static_cast<int32_t>(length);
        int64_t pos = 0;
        int errors = 0;
        int link = 0;
        while (s->data != nullptr && pos < length) {
            long r = ov_read(&vf, reinterpret_cast<char*>(s->data + pos), static_cast<int>(length - pos), 0, 2, 1, &link);
            if (r > 0) {
                pos += r;
                errors = 0;
            } else if (r == 0) {
                break;
            } else {
                MixerLog(0, "\nError Decoding Ogg Vorbis stream\n");
                // Any decoded bytes reset the count, so only errors in a row end the loop.
                if (++errors > kMaxDecodeErrors) break;
            }
        }
        // The record still counts as loaded, but with size 0 FillMemoryPcm writes silence and
        // never touches the null pointer. ReloadSample checks the pointer itself.
        if (s->data == nullptr) s->data_bytes = 0;
        ov_clear(&vf);
        std::free(bytes);
        return true;
    }
    MixerLog(0, " streamed");
    s->type = MIXR_SAMPLE_OGG;
    s->pcm_bytes = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
    // For a streamed sound this is the compressed size, which bounds the reads and seeks of the
    // channel decoders; pcm_bytes holds the decoded length.
    s->data_bytes = size;
    s->data = bytes;
    // Leaves the bytes alone, as the close callback does nothing. Each channel opens its own
    // decoder over them when it plays.
    ov_clear(&vf);
    return true;
}

// Never returns null: a null name or a full table gives the shared overflow record, and a file
// that fails still gives its named record. A name already in the table returns that record as it
// is, whatever flags are passed now.
MixrSample* LoadSample(const char* name, uint32_t flags) {
    if (name == nullptr) return &state.overflow;
    for (MixrSample& s : state.samples)
        if (s.name != nullptr && std::strcmp(s.name, name) == 0) return &s;
    MixrSample* s = nullptr;
    // A null name marks a free record; FreeSampleTable releases records the same way.
    for (MixrSample& r : state.samples) {
        if (r.name == nullptr) {
            s = &r;
            break;
        }
    }
    if (s == nullptr) {
        MixerLog(0, "MIXR Out of free samples.\n");
        return &state.overflow;
    }
    *s = MixrSample{};
    s->name = strdup(name);
    s->load_flags = flags;
    MixerLog(0, "..caching sound '%s'", name);
    if (flags & kLoadNullRecord) {
        MixerLog(0, " NULL created ok\n");
        return s;
    }
    if (!state.initialised) {
        MixerLog(0, "\n");  // only the name is recorded; the line still ends
        return s;
    }
    int32_t size = 0;
    std::string refusal;
    uint8_t* bytes = ReadSoundFile(name, &size, &refusal);
    if (bytes == nullptr) {
        MixerLog(0, " File not found:");
        MixerLog(0, " FAILED\n");
        if (!refusal.empty()) MixerLog(0, "> '%s' refused: %s\n", name, refusal.c_str());
        return s;
    }
    bool ok = EndsWithOgg(name) ? ReadOggVorbis(s, bytes, size) : ReadWav(s, bytes, size);
    MixerLog(0, ok ? "\n" : " FAILED\n");
    return s;
}

// Replaces the data inside the same record, so pointers held by the registry and by play lists
// stay valid. Play lists, null records and sounds that never loaded are refused.
bool ReloadSample(MixrSample* s) {
    if (s == nullptr || s->name == nullptr || !state.initialised || (s->load_flags & kLoadNullRecord) ||
        (s->type != MIXR_SAMPLE_PCM && s->type != MIXR_SAMPLE_OGG))
        return false;
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    MixerLog(0, "..reloading sound '%s'", s->name);
    int32_t size = 0;
    std::string refusal;
    uint8_t* bytes = ReadSoundFile(s->name, &size, &refusal);
    // Decoded into a scratch record first: a broken file leaves the sound as it was.
    MixrSample scratch{};
    // Borrowed, not copied: ResetRecord keeps the name without freeing it, so a failed read cannot
    // take it from the live record.
    scratch.name = s->name;
    scratch.load_flags = s->load_flags;
    const bool ok = bytes != nullptr && (EndsWithOgg(s->name) ? ReadOggVorbis(&scratch, bytes, size)
                                                              : ReadWav(&scratch, bytes, size));
    // A reader can succeed without data when the decode buffer could not be allocated; that counts
    // as a failure here.
    if (!ok || scratch.data == nullptr) {
        std::free(scratch.data);
        MixerLog(0, " FAILED: the sound keeps its old data\n");
        return false;
    }
    // Channels playing the old data stop first: their buffers and decoders read it, also
    // a play list's channel while this sound is its sounding segment.
    for (MixrChannel& c : state.channels)
        if (c.id != 0 && (c.sample == s || c.current_segment == s)) StopChannel(c.id);
    std::free(s->data);
    char* name = s->name;
    *s = scratch;
    s->name = name;
    MixerLog(0, "\n");
    return true;
}

// Clearing the name is what frees a record. The remaining fields can stay, because LoadSample
// resets a record before using it again.
void FreeSampleTable() {
    for (MixrSample& s : state.samples) {
        if (s.name == nullptr) continue;
        std::free(s.name);
        s.name = nullptr;
        std::free(s.data);
        s.data = nullptr;
    }
}

}  // namespace mixr
