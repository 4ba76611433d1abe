// The mixer's operation table, the channel table with its allocation, starting and
// ending sounds, the per-channel controls (volume, pan, pitch, loop, pause) and the
// start of fades. Device feed and thread: mixer_feed.cpp.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio_services.h"
#include "audio/mixer_internal.h"

namespace mixr {

// channel_count is 0 until InitAudio sets it, so FindChannel and the loops bounded by it find
// nothing before then. The lock is recursive because operations hold it while calling helpers that
// take it again.
MixerState state;

void DefaultMixerLog(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void MixerLog(int level, const char* format, ...) {
    // kLogVerbosity is 1, so level 2 messages, such as the one for each started sound, are dropped
    // here before any formatting.
    if (level > kLogVerbosity) return;
    // Loaded once into a local: another thread may set the function to null between the test and
    // the call.
    MixrLogFn fn = state.log_fn.load();
    if (fn == nullptr) return;
    // Longer messages are cut at the buffer's end.
    char text[kLogBufferBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fn(text);
}

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

int ChannelIndex(const MixrChannel* channel) { return static_cast<int>(channel - state.channels); }

float EffectiveVolume(float volume) {
    // The product is clamped, not its factors: a channel volume of 2.0 under a master volume of
    // 0.5 still plays at 1.0.
    float e = state.master_volume * volume;
    if (!(e > 0.0f)) return 0.0f;  // also NaN
    return e > 1.0f ? 1.0f : e;
}

// Float to int by truncation toward zero, bounded first so no value is undefined.
int32_t TruncateToInt(double v, double lo, double hi) {
    // NaN would pass both comparisons below unchanged, and casting it to an integer is undefined,
    // so it takes the lower bound.
    if (std::isnan(v)) return static_cast<int32_t>(lo);
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return static_cast<int32_t>(v);
}

// Calls fn on the channel of id, or on every channel with an id and a sample for MIXR_ALL.
template <typename Fn>
void ForChannels(uint32_t id, Fn fn) {
    // Takes no lock itself: the callers hold it across both the lookup and the change.
    if (id == MIXR_ALL) {
        for (int i = 0; i < state.channel_count; ++i) {
            MixrChannel* c = &state.channels[i];
            if (c->id != 0 && c->sample != nullptr) fn(c);
        }
        return;
    }
    // Only the id is matched here, without the sample test of the loop above, so fn must allow for
    // a null sample.
    MixrChannel* c = FindChannel(id);
    if (c != nullptr) fn(c);
}

void ApplyPan(MixrChannel* c) {
    Lock hold(state.lock);
    // Scales the pan to the device's range: 0.25 becomes 2500.
    if (c->buffer) c->buffer->SetPan(TruncateToInt(static_cast<double>(c->pan) * 10000.0, -10000, 10000));
}

// ---- the table's operations ----

void SetLogFunction(MixrLogFn fn) { state.log_fn = fn; }

void SetMasterVolume(float volume) {
    if (!state.initialised) return;
    // The negated test turns NaN into 0 along with the negative values.
    if (!(volume > 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    Lock hold(state.lock);
    state.master_volume = volume;
    // The device holds the product of master and channel volume, so the channels in use must be
    // sent a new value.
    for (int i = 0; i < state.channel_count; ++i) {
        MixrChannel* c = &state.channels[i];
        if (c->id != 0 && c->buffer != nullptr) ApplyVolume(c);
    }
}

float GetMasterVolume() { return state.master_volume; }

uint32_t PlaySample(MixrSample* sample, float volume, float pan, uint32_t flags) {
    return PlaySampleFrom(sample, volume, pan, flags, nullptr);
}

void SetPitch(uint32_t id, float pitch) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    ForChannels(id, [pitch](MixrChannel* c) {
        if (c->sample == nullptr) return;
        // A play list has rate 0 and plays at the mixer frequency: pitch scales that.
        int32_t rate = c->sample->rate > 0 ? c->sample->rate : state.frequency;
        // A 44100 Hz sample at pitch 0.5 plays at 22050 Hz. At pitch 3 the product 132300 is held
        // to 100000, and a zero, negative or NaN pitch gives 100. The pitch is stored as asked, so
        // GetPitch may return a value the device did not reach.
        int32_t hz = TruncateToInt(static_cast<double>(rate) * pitch, kMinFrequency, kMaxFrequency);
        c->pitch = pitch;
        if (c->buffer) c->buffer->SetFrequency(static_cast<uint32_t>(hz));
    });
}

void SetVolumeOp(uint32_t id, float volume) { SetChannelVolume(id, volume); }

void SetPan(uint32_t id, float pan) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    ForChannels(id, [pan](MixrChannel* c) {
        float p = pan;
        if (!(p >= -1.0f)) p = -1.0f;  // NaN goes left rather than nowhere defined
        if (p > 1.0f) p = 1.0f;
        // The clamped value is stored, so GetPan returns what the device was given, unlike
        // GetVolume and GetPitch.
        c->pan = p;
        ApplyPan(c);
    });
}

void SetLoop(uint32_t id, int32_t on) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    // MIXR_ALL is not expanded here: the loop setting is changed on one channel at a time.
    MixrChannel* c = FindChannel(id);
    if (c == nullptr) return;
    int32_t v = on != 0 ? 1 : 0;
    if (v == c->loop) return;
    c->loop = v;
    if (v) {
        // FeedChannel does not count down while loop is set, so this value is not used until
        // looping is turned off and it is worked out again.
        c->remaining_bytes = -1;
        return;
    }
    // With a length of 1000 bytes and 2300 played, 2300 % 1000 is 300, so 700 bytes remain. A play
    // list reports -1 and an empty sample 0; both take the else branch, which avoids the division
    // and leaves nothing to play, so the next feed ends the sound.
    int32_t length = SampleLength(c->sample);
    // The rest of the current pass is still played, then the sound ends.
    if (length > 0)
        c->remaining_bytes = length - c->played_bytes % length;
    else
        c->remaining_bytes = -c->played_bytes;
}

void SetPaused(uint32_t id, int32_t paused) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    int32_t v = paused != 0 ? 1 : 0;
    ForChannels(id, [v](MixrChannel* c) {
        // An unchanged setting returns early, so the buffer is not stopped or started twice. A
        // paused channel keeps its id and sample, and Update still visits it.
        if (v == c->paused) return;
        c->paused = v;
        if (c->buffer == nullptr) return;
        if (v)
            c->buffer->Stop();
        else
            c->buffer->Play(true);
    });
}

float GetPitch(uint32_t id) {
    if (!state.initialised) return 1.0f;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    // 0 means that no channel has this id; before initialisation the answer is 1, the neutral
    // pitch.
    return c ? c->pitch : 0.0f;
}

float GetVolume(uint32_t id) {
    if (!state.initialised) return 0.0f;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    return c ? c->volume : 0.0f;
}

float GetPan(uint32_t id) {
    if (!state.initialised) return 0.0f;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    return c ? c->pan : 0.0f;
}

int32_t GetLoop(uint32_t id) {
    if (!state.initialised) return 0;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    // -1 tells an unknown or finished sound from one that does not loop, which gives 0. GetPaused
    // does the same.
    return c ? c->loop : -1;
}

int32_t GetPaused(uint32_t id) {
    if (!state.initialised) return 0;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    return c ? c->paused : -1;
}

MixrSample* GetChannelSample(uint32_t id) {
    if (!state.initialised) return nullptr;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    return c ? c->sample : nullptr;
}

int32_t GetChannelStatus(uint32_t id) {
    if (!state.initialised) return 0;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    if (c == nullptr) return 0;
    // 0 no such sound, 1 playing, 2 paused.
    return c->paused ? 2 : 1;
}

void StopChannelOp(uint32_t id) { StopChannel(id); }
void FadeChannelOp(uint32_t id, float target, float seconds) { FadeChannel(id, target, seconds); }

MixrInterface table;

}  // namespace

// ---- internal operations ----

MixrChannel* FindChannel(uint32_t id) {
    // Free channels carry id 0, so a search for 0 would return an unused record.
    if (id == 0) return nullptr;
    for (int i = 0; i < state.channel_count; ++i)
        if (state.channels[i].id == id) return &state.channels[i];
    return nullptr;
}

MixrChannel* AllocateChannel(int32_t kind) {
    // Kind 0 marks a record without a buffer, and a sample with more than two channels has no
    // matching kind.
    if (kind != 1 && kind != 2) return nullptr;
    Lock hold(state.lock);
    // Deliberate: docs/deliberate-behaviours.md#first-36-channels
    // Only the first 36 records are looked at, whatever the configured count.
    for (int i = 0; i < kAllocationScanLimit; ++i) {
        MixrChannel* c = &state.channels[i];
        // Mono sounds take only mono channels and stereo only stereo. With 40 channels configured,
        // the stereo ones are 32 to 39 and this scan reaches 32 to 35.
        if (c->id != 0 || c->kind != kind || c->buffer == nullptr) continue;
        c->started = 0;  // cleared before the id is stored: the feeder skips the channel
        state.id_counter += 1;
        // The counter wraps from 4294967295 to 0, which would mark the channel as free, so 0 is
        // passed over.
        if (state.id_counter == 0) state.id_counter = 1;
        c->id = state.id_counter;
        c->fade_rate = 0.0f;
        c->fade_target = 1.0f;
        // Play-list progress left by the channel's previous sound must not carry over into this
        // one.
        c->current_segment = nullptr;
        c->segment_index = 0;
        return c;
    }
    return nullptr;
}

int32_t VolumeToAttenuation(float effective) {
    // 0.5 gives a curve of 2.5 / 3 = 0.8333 and an attenuation of -1666. Just at 0.15 the result
    // is -2833, and anything lower drops straight to -10000.
    double e = effective;
    // Deliberate: docs/deliberate-behaviours.md#quiet-volumes
    double curve = e >= 0.15 ? (e + 2.0) * 0.33333334f : 0.0;
    double attenuation = (1.0 - curve) * -10000.0;
    // Needed at full volume: the rounded factor makes 3.0 * 0.33333334f slightly more than 1, so
    // the attenuation comes out just above 0.
    if (attenuation > 0.0) attenuation = 0.0;
    if (attenuation < -10000.0) attenuation = -10000.0;
    return static_cast<int32_t>(attenuation);
}

// Lengths are in decoded PCM bytes, the unit in which FeedChannel counts, so an Ogg sample gives
// pcm_bytes and not its data size. Callers must test for a positive result before dividing by it.
int32_t SampleLength(const MixrSample* sample) {
    if (sample == nullptr) return 0;
    switch (sample->type) {
        case MIXR_SAMPLE_PCM: return sample->data_bytes;
        case MIXR_SAMPLE_OGG: return sample->pcm_bytes;
        case MIXR_SAMPLE_PLAYLIST: return -1;
        default: return 0;
    }
}

void ApplyVolume(MixrChannel* c) {
    Lock hold(state.lock);
    if (c->buffer) c->buffer->SetVolume(VolumeToAttenuation(EffectiveVolume(c->volume)));
}

// A running fade is not cancelled: Update goes on from the volume stored here.
void SetChannelVolume(uint32_t id, float volume) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    ForChannels(id, [volume](MixrChannel* c) {
        // Deliberate: docs/deliberate-behaviours.md#sound-volume-stored
        c->volume = volume;  // stored unclamped; the device gets the clamped effective volume
        ApplyVolume(c);
    });
}

// Claims a channel, resets its playback fields, fills the first half of its buffer and only then
// starts the device, all under one hold of the lock. Returns the new id, or 0 when the mixer is
// not running, the sample is null or at its instance limit, or no channel of its kind is free. A
// source channel passes on its position, not its volume, pan or pitch.
uint32_t PlaySampleFrom(MixrSample* sample, float volume, float pan, uint32_t flags, MixrChannel* source) {
    if (!state.initialised || sample == nullptr) return 0;
    Lock hold(state.lock);
    // Deliberate: docs/deliberate-behaviours.md#eight-plays
    if (sample->type != MIXR_SAMPLE_PLAYLIST && sample->instances >= kInstanceLimit) {
        MixerLog(2, "MIXR blocked playing '%s' (%d instances already playing).\n", sample->name, sample->instances);
        return 0;
    }
    MixrChannel* c = AllocateChannel(sample->channels);
    if (c == nullptr) return 0;
    MixerLog(2, "MIXR playing '%s' in channel #%d (id %d)..\n", sample->name, ChannelIndex(c), c->id);

    c->read_pos = 0;
    c->decoding = 0;
    // Clears the struct for a new decoder. ReleaseChannel closes an open one before it frees the
    // id, since zeroing a live decoder would lose its memory.
    std::memset(&c->decoder, 0, sizeof c->decoder);
    c->sample = sample;
    c->volume = volume;
    c->pitch = 1.0f;
    c->pan = pan;
    c->loop = (flags & kPlayLoop) ? 1 : 0;
    c->remaining_bytes = c->loop ? -1 : SampleLength(sample);

    if (sample->type == MIXR_SAMPLE_OGG) {
        BeginOggVorbisDecoding(c);
        // Both decoders must be open before either is asked for a position. The new one continues
        // at the same PCM frame number as the source, which is the same moment only if their rates
        // match.
        if (source != nullptr && source->decoding && c->decoding)
            ov_pcm_seek(&c->decoder, ov_pcm_tell(&source->decoder));
    } else if (source != nullptr) {
        c->read_pos = source->read_pos;
    }

    // These values match SetCurrentPosition(0) below: the first half is filled first, and
    // FeedChannel measures its first advance from byte 0.
    c->last_play_cursor = 0;
    c->next_half = 0;
    c->started = 0;
    c->played_bytes = source != nullptr ? source->played_bytes : 0;
    // Replaces the 0 set by AllocateChannel. The start segment comes through the shared state, not
    // as an argument, so it must be set before this call.
    if (sample->type == MIXR_SAMPLE_PLAYLIST) c->segment_index = state.pending_start_segment;

    // With started still 0, FeedChannel ignores the play cursor and fills half 0. The other half
    // is left to a later Update, while half 0 plays.
    FeedChannel(c);
    ApplyVolume(c);
    // Same rule as MIXR_SetPan.
    if (!(c->pan >= -1.0f)) c->pan = -1.0f;
    if (c->pan > 1.0f) c->pan = 1.0f;
    ApplyPan(c);

    c->buffer->SetCurrentPosition(0);
    c->buffer->Play(true);
    // Not clamped here: a rate of 0 (play lists) selects the buffer's own frequency.
    c->buffer->SetFrequency(static_cast<uint32_t>(TruncateToInt(static_cast<double>(sample->rate) * c->pitch, 0, 4.0e9)));
    // From here on Update feeds the channel and FeedChannel follows the play cursor.
    c->started = 1;
    sample->instances += 1;
    state.playing_count += 1;
    // The silent buffer plays only while no sound does; ReleaseChannel starts it again after the
    // last one.
    if (state.silence) state.silence->Stop();
    return c->id;
}

void ReleaseChannel(MixrChannel* c) {
    if (c == nullptr) return;
    Lock hold(state.lock);
    // A channel already released has no sample, so a second call does not lower the counts again.
    if (c->sample == nullptr) return;
    // Any open decoder is closed: a play list's streamed segment has one too.
    if (c->decoding) EndOggVorbisDecoding(c);
    c->sample->instances -= 1;
    state.playing_count -= 1;
    if (state.playing_count <= 0 && state.silence) state.silence->Play(true);
    if (c->buffer) c->buffer->Stop();
    MixerLog(2, "MIXR: channel #%d (id %d) finished.\n", ChannelIndex(c), c->id);
    // Cleared last, after the log line has used the id. The buffer and kind stay with the record
    // for its next sound.
    c->id = 0;
    c->sample = nullptr;
}

void StopChannel(uint32_t id) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    if (id == MIXR_ALL) {
        for (int i = 0; i < state.channel_count; ++i) {
            MixrChannel* c = &state.channels[i];
            if (c->buffer != nullptr && c->id != 0) ReleaseChannel(c);
        }
        return;
    }
    // An unknown id gives null, which ReleaseChannel accepts.
    ReleaseChannel(FindChannel(id));
}

void FadeChannel(uint32_t id, float target, float seconds) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    MixrChannel* c = FindChannel(id);
    if (c == nullptr || c->sample == nullptr) return;
    // Already almost silent and going to 0, so the sound is stopped at once instead of being
    // faded.
    if (c->volume < 0.005f && target == 0.0f) {
        StopChannel(id);
        return;
    }
    // Deliberate: docs/deliberate-behaviours.md#fade-rate
    // The engine's reciprocal rate, 1 / ((target - volume) x seconds), on purpose: a
    // partial fade does not take its seconds (0.2 -> 0.6 over 2 s ends after 0.32 s), and
    // games are tuned to that. Only its division by zero is mended: the fade ends at its
    // target at once.
    const float span = (target - c->volume) * seconds;
    // The negated test also catches NaN seconds. The finite check covers a target equal to the
    // current volume.
    if (!(seconds > 0.0f) || !std::isfinite(1.0f / span)) {  // span 0 gives an infinite rate
        c->fade_rate = 0.0f;
        c->volume = target;
        ApplyVolume(c);
        return;
    }
    c->fade_target = target;
    // In the example above, span is 0.4 * 2 = 0.8 and the rate 1.25 per second. A falling fade has
    // a negative rate, and Update uses the sign to choose its end test.
    c->fade_rate = 1.0f / span;
}

}  // namespace mixr

extern "C" MixrInterface* GetMixrInterface(void) {
    using namespace mixr;
    // The entries are matched to the struct's fields by position, so their order must follow its
    // declaration. Each call refills the same static table, and pointers returned earlier stay
    // valid.
    table = MixrInterface{1,
                          InitAudio,
                          ShutdownAudio,
                          SetLogFunction,
                          SetMasterVolume,
                          GetMasterVolume,
                          LoadSample,
                          PlaySample,
                          SetPitch,
                          SetVolumeOp,
                          SetPan,
                          SetLoop,
                          SetPaused,
                          GetPitch,
                          GetVolume,
                          GetPan,
                          GetLoop,
                          GetPaused,
                          GetChannelSample,
                          GetChannelStatus,
                          DynSwitchSample,
                          StopChannelOp,
                          FadeChannelOp,
                          Update,
                          SetActive};
    return &table;
}

int32_t MixerChannelCount() { return mixr::state.channel_count; }

MixrLogFn MixerLogFunction() { return mixr::state.log_fn.load(); }

MixrLogFn MixerDefaultLogFunction() { return mixr::DefaultMixerLog; }
