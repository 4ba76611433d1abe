// The mixer's device side: opening the sound device and the channel buffers, the
// feeding thread that runs MIXR_Update every 52 ms (fade steps and half-buffer
// refills), switching output off and on with the application, and shutdown.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/mixer_internal.h"
#include "sys/clock.h"

namespace mixr {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// One row of the table that FormatDirectSoundError searches from the top; a code without a row
// gets the text with its hex value.
struct ErrorText {
    uint32_t code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {kSoundErrNoInterface, "Unsupported interface\n-- Is DirectX 5.0 or later installed?"},
    {kSoundErrNotImpl, "Function not supported"},
    {kSoundErrOutOfMemory, "Out of memory"},
    {kSoundErrInvalidArg, "Invalid parameter"},
    {kSoundErrAllocated, "Audio device in use"},
    {kSoundErrControlUnavail, "Control requested is not available"},
    {kSoundErrInvalidCall, "Invalid call for the current state"},
    {kSoundErrPrioLevelNeeded, "Caller doesn't have priority"},
    {kSoundErrBadFormat, "Unsupported audio format"},
    {kSoundErrNoDriver, "No audio device found"},
    {kSoundErrBufferLost, "Mixing buffer was lost"},
};

void FeedingThread() {
    {
        // The starting thread waits for this before it logs the spawn (see StartThread).
        std::lock_guard<std::mutex> hold(state.thread_wake_lock);
        // Set under the wake lock, so StartThread cannot test the flag, find it false and then
        // miss the notification before it sleeps.
        state.thread_running = true;
    }
    state.thread_wake.notify_all();
    for (;;) {
        Update();
        // Update may have been running when shutdown set the flag, so it is tested before the wait
        // as well as after it.
        if (state.thread_quit) break;
        {
            // The feed period, cut short when shutdown sets the quit flag.
            std::unique_lock<std::mutex> hold(state.thread_wake_lock);
            // The predicate is tested before sleeping and after each wake-up, so an earlier quit
            // request is seen and a spurious wake-up does not shorten the period. The time Update
            // takes comes on top of the 52 ms.
            state.thread_wake.wait_for(hold, std::chrono::milliseconds(kFeedPeriodMs),
                                       [] { return state.thread_quit.load(); });
        }
        if (state.thread_quit) break;
    }
    state.thread_running = false;
    MixerLog(1, "MIXR killed feeding thread\n");
}

// Starts the feeding thread and logs its spawn from the calling thread once it runs, so
// the line has the same place among the caller's lines in every run.
void StartThread() {
    // Assigning over a thread that is still joinable would terminate the process. StopThread joins
    // the earlier one on shutdown and on a failed start.
    state.thread = std::thread(FeedingThread);
    {
        std::unique_lock<std::mutex> hold(state.thread_wake_lock);
        state.thread_wake.wait(hold, [] { return state.thread_running.load(); });
    }
    MixerLog(1, "MIXR spawned feeding thread\n");
}

void StopThread() {
    {
        std::lock_guard<std::mutex> hold(state.thread_wake_lock);
        // Set under the wake lock: otherwise the notification could fall between the feeding
        // thread's test and its sleep, and it would wait out the full period.
        state.thread_quit = true;
    }
    state.thread_wake.notify_all();
    // Not joinable when no thread was started or it has been joined, so repeated calls, as at
    // process exit after a shutdown, do nothing here.
    if (state.thread.joinable()) state.thread.join();
}

void ReleaseDevice() {
    // Walks the whole table, not only the configured channels. Buffers go before the device that
    // created them, and each pointer is set to null so that a second call releases nothing twice.
    for (MixrChannel& c : state.channels) {
        if (c.buffer) c.buffer->Release();
        c.buffer = nullptr;
    }
    if (state.silence) state.silence->Release();
    state.silence = nullptr;
    if (state.device) state.device->Release();
    state.device = nullptr;
}

// A failed start-up step: the device's own reason as a detail line, then nothing left open.
bool FailInit(const char* context, uint32_t code) {
    ReportDirectSoundError(context, code);
    if (state.device != nullptr || std::strcmp(context, "DirectSoundCreate") == 0) {
        const char* reason = SoundLastError();
        if (reason != nullptr && reason[0] != 0) MixerLog(0, "> sound device: %s\n", reason);
    }
    // The feeding thread may already run, as when locking the silent buffer fails, so it is joined
    // before the buffers and the device go.
    StopThread();
    ReleaseDevice();
    return false;
}

}  // namespace

void FormatDirectSoundError(char* out, size_t out_bytes, const char* context, uint32_t code) {
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == code) {
            std::snprintf(out, out_bytes, "%s: %s", context, e.text);
            return;
        }
    }
    std::snprintf(out, out_bytes, "%s: Unknown DirectSound error: 0x%x", context, code);
}

void ReportDirectSoundError(const char* context, uint32_t code) {
    char text[256];
    FormatDirectSoundError(text, sizeof text, context, code);
    MixerLog(0, "MIXR DirectSound error: '%s'\n", text);
}

// Returns null after logging the device's error, or silently when there is no device. Mono and
// stereo buffers have the same size in bytes, so a mono one holds twice the time.
SoundBuffer* CreateChannelBuffer(int32_t channels) {
    if (state.device == nullptr) return nullptr;
    SoundBuffer* buffer = nullptr;
    uint32_t code = state.device->CreateBuffer(channels, state.frequency, static_cast<uint32_t>(state.buffer_bytes), &buffer);
    if (code != kSoundOk) {
        ReportDirectSoundError("CreateSoundBuffer", code);
        return nullptr;
    }
    return buffer;
}

// Opens the device, builds the channel buffers, starts the feeding thread and the silent buffer,
// and sets initialised only at the end. A failed step goes through FailInit, which closes what was
// opened, and 0 is returned. A channel buffer that cannot be created does not stop the start.
uint8_t InitAudio(int32_t frequency, int32_t count, int32_t no_thread) {
    // The host initialises once; a second call while running changes nothing.
    if (state.initialised) return 1;
    // At least 8 keeps count - kStereoChannels from going negative; at most 64 keeps the index
    // inside the table.
    if (count < kMinChannelCount || count > kMaxChannelCount) {
        int32_t clamped = count < kMinChannelCount ? kMinChannelCount : kMaxChannelCount;
        MixerLog(0, "MIXR channel count %d out of range, using %d.\n", count, clamped);
        count = clamped;
    }
    state.frequency = frequency;
    state.channel_count = count;
    state.no_thread = no_thread;
    state.master_volume = 1.0f;
    // At 44100 Hz this is 176400 bytes: one second of 16-bit stereo or two of mono, so each half
    // lasts far longer than the feed period. The range test also keeps the multiplication from
    // overflowing.
    state.buffer_bytes = frequency > 0 && frequency <= kMaxFrequency ? 4 * frequency : 0;
    state.initialised = false;
    state.active = false;
    state.playing_count = 0;
    state.first_tick_done = false;
    MixerLog(0, "MIXR_InitAudio ()\n");
    // Still true after an earlier shutdown; a new thread would leave after its first pass.
    state.thread_quit = false;

    uint32_t code = SoundCreate(&state.device);
    if (code != kSoundOk) return FailInit("DirectSoundCreate", code);
    if ((code = state.device->SetCooperativeLevel()) != kSoundOk) return FailInit("SetCooperativeLevel", code);
    if ((code = state.device->CreatePrimaryBuffer()) != kSoundOk) return FailInit("CreateSoundBuffer", code);
    if ((code = state.device->SetFormat(frequency, 2, kBitsPerSample)) != kSoundOk) return FailInit("SetFormat", code);

    {
        Lock hold(state.lock);
        // All 64 records are reset, so a smaller count than last time leaves no old ids or samples
        // behind.
        for (MixrChannel& c : state.channels) c = MixrChannel{};
        for (int i = 0; i < count; ++i) {
            MixrChannel& c = state.channels[i];
            // Deliberate: docs/deliberate-behaviours.md#first-36-channels
            int32_t kind = i < count - kStereoChannels ? 1 : 2;
            // With 36 channels, 0 to 27 are mono and 28 to 35 stereo; with the minimum of 8, all
            // are stereo.
            c.buffer = CreateChannelBuffer(kind);
            // A channel without a buffer is never allocated.
            c.kind = c.buffer ? kind : 0;
            c.buffer_bytes = state.buffer_bytes;
        }
    }
    if (!no_thread) {
        // initialised is still false, so Update returns at once in the new thread until the rest
        // of the set-up is done. With no_thread set, the host has to call Update itself.
        StartThread();
        // The process may end without MIXR_ShutdownAudio (the window's close returns
        // from the entry point): the thread stops before the static objects it uses go.
        static const bool stop_at_exit = std::atexit(StopThread) == 0;
        (void)stop_at_exit;
    }

    // A null result is accepted, since the code that starts or stops this buffer tests it first. A
    // failed lock, in contrast, ends the start-up.
    state.silence = CreateChannelBuffer(1);
    if (state.silence != nullptr) {
        void* region = nullptr;
        uint32_t bytes = 0;
        if ((code = state.silence->Lock(&region, &bytes, nullptr, nullptr)) != kSoundOk) return FailInit("Lock", code);
        std::memset(region, 0, bytes);
        state.silence->Unlock(region, bytes, nullptr, 0);
        state.silence->Play(true);
    }
    // Opens the gate for Update and the table's operations, which return early while this is
    // false.
    state.initialised = true;
    state.active = true;
    return 1;
}

void ShutdownAudio() {
    if (!state.initialised) return;
    MixerLog(0, "MIXR_ShutdownAudio ()\n");
    // Cleared before anything is freed, so that operations called from now on return early and
    // Update begins no new pass.
    state.initialised = false;
    state.active = false;
    // Joined before the lock is taken: a pass still under way needs that lock to finish, and
    // holding it here would block both threads for good.
    StopThread();
    {
        Lock hold(state.lock);
        // Decoders read sample data: close them before the data goes.
        for (MixrChannel& c : state.channels)
            if (c.decoding) EndOggVorbisDecoding(&c);
        FreeSampleTable();
        ReleaseDevice();
    }
}

// One mixer pass: measures the time since the last one, moves the fades and refills the buffers.
// The feeding thread and the host may both call it, so update_busy lets one pass run at a time and
// the other caller waits.
void Update() {
    if (!state.initialised) return;
    bool expected = false;
    while (!state.update_busy.compare_exchange_weak(expected, true)) {
        // A failed exchange writes the current value, true, into expected. Without this reset the
        // next try would match true and enter while the other pass still runs.
        expected = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    uint32_t now = SysMilliseconds();
    if (!state.first_tick_done) {
        // Makes the first pass measure 0 elapsed time, so a fade does not jump by the age of the
        // clock.
        state.last_tick = now;
        state.first_tick_done = true;
    }
    // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 5 is 11 ms, or
    // 0.011 s.
    float dt = static_cast<float>(static_cast<uint32_t>(now - state.last_tick)) * 0.001f;
    state.last_tick = now;
    if (dt > 0.0f) {
        for (int i = 0; i < state.channel_count; ++i) {
            // Taken for each channel separately, so calls from other threads can get in between
            // channels.
            Lock hold(state.lock);
            MixrChannel* c = &state.channels[i];
            if (c->buffer == nullptr || c->id == 0 || !c->started) continue;
            if (c->fade_rate == 0.0f) {
                FeedChannel(c);
                continue;
            }
            // A fade at 1.25 per second moves a volume of 0.2 to 0.265 in a 52 ms pass.
            float v = c->volume + dt * c->fade_rate;
            c->volume = v;
            if (c->fade_rate > 0.0f && v >= c->fade_target) {
                if (c->fade_target >= 1.0f) {
                    MixerLog(0, "#%d '%s' hit upper target, removing fader\n", c->id, c->sample ? c->sample->name : "");
                    c->fade_rate = 0.0f;
                    SetChannelVolume(c->id, v);
                } else {
                    c->fade_rate = 0.0f;
                    // Replaces any overshoot with the exact target. The channel is not fed in this
                    // pass; the next one does that.
                    SetChannelVolume(c->id, c->fade_target);
                }
                continue;
            }
            if (c->fade_rate < 0.0f && v <= c->fade_target) {
                if (c->fade_target <= 0.0f) {
                    MixerLog(0, "#%d '%s' hit lower target, stopping\n", c->id, c->sample ? c->sample->name : "");
                    c->fade_rate = 0.0f;
                    // Reaching 0 ends the sound and frees the channel, so the loop must move on
                    // without feeding it. A fade down to a higher target leaves it playing.
                    StopChannel(c->id);
                } else {
                    c->fade_rate = 0.0f;
                    SetChannelVolume(c->id, c->fade_target);
                }
                continue;
            }
            ApplyVolume(c);
            FeedChannel(c);
        }
    }
    // Each path after the flag is taken has to get here; a return in between would leave later
    // calls waiting forever.
    state.update_busy = false;
}

// Treats the looping device buffer as two halves and refills the one that is not playing.
// next_half names the half due next, so calling more often than needed writes nothing twice.
// Before the start it fills that half without looking at the cursors.
void FeedChannel(MixrChannel* c) {
    Lock hold(state.lock);
    if (c->sample == nullptr || c->id == 0 || c->buffer == nullptr) return;
    const int32_t half_bytes = c->buffer_bytes / 2;
    int32_t half = c->next_half;
    if (c->started) {
        uint32_t play = 0, write = 0;
        if (c->buffer->GetCurrentPosition(&play, &write) != kSoundOk) return;
        int32_t advanced = static_cast<int32_t>(play) - c->last_play_cursor;
        // The cursor has wrapped: from 176000 to 1000 in a buffer of 176400 gives -175000 + 176400
        // = 1400 bytes. A full lap between two calls cannot be seen, so calls must come more often
        // than that.
        if (advanced < 0) advanced += c->buffer_bytes;
        // Wrapping counter: hours of sound must not overflow into undefined behaviour.
        c->played_bytes = static_cast<int32_t>(static_cast<uint32_t>(c->played_bytes) + static_cast<uint32_t>(advanced));
        if (!c->loop) {
            c->remaining_bytes -= advanced;
            if (c->remaining_bytes <= 0) {
                // Frees the channel, so nothing below may touch it as a playing sound.
                ReleaseChannel(c);
                return;
            }
        }
        c->last_play_cursor = static_cast<int32_t>(play);
        int32_t play_half = static_cast<int32_t>(play) >= half_bytes ? 1 : 0;
        // With halves of 88200 bytes, a play cursor at 90000 is in half 1, so half 0 is to be
        // filled.
        half = 1 - play_half;
        if (half != c->next_half) return;  // filled already
        int32_t write_half = static_cast<int32_t>(write) >= half_bytes ? 1 : 0;
        // The device has already committed the data between its play and write cursors, so the
        // half is left for a later pass once the write cursor has entered it.
        if (write_half == half) return;
    }
    void* region = nullptr;
    uint32_t bytes = 0;
    void* region2 = nullptr;
    uint32_t bytes2 = 0;
    if (c->buffer->Lock(&region, &bytes, &region2, &bytes2) != kSoundOk) return;
    // Deliberate: docs/deliberate-behaviours.md#short-lock-skips
    if (bytes >= static_cast<uint32_t>(c->buffer_bytes))
        FillHalf(half_bytes, c, static_cast<uint8_t*>(region) + half * half_bytes);
    // Moves on even when a short lock skipped the fill, so that half is not tried again until the
    // cursor comes round.
    c->next_half = 1 - half;
    c->buffer->Unlock(region, bytes, region2, bytes2);
}

void FillHalf(int32_t n, MixrChannel* c, uint8_t* destination) {
    MixrSample* s = c->sample;
    // A null sample counts as empty and falls to the default case, which writes silence instead of
    // leaving old sound in the buffer.
    switch (s ? s->type : MIXR_SAMPLE_EMPTY) {
        case MIXR_SAMPLE_PCM: FillMemoryPcm(n, c, destination); break;
        case MIXR_SAMPLE_OGG: FillOggStream(n, c, destination); break;
        case MIXR_SAMPLE_PLAYLIST: FillPlaylist(n, c, destination); break;
        default: std::memset(destination, 0, static_cast<size_t>(n)); break;
    }
}

void SetActive(uint8_t active) {
    bool a = active != 0;
    // Repeating the current setting does nothing, so running buffers are not restored and started
    // again.
    if (!state.initialised || a == state.active) return;
    state.active = a;
    Lock hold(state.lock);
    for (int i = 0; i < state.channel_count; ++i) {
        MixrChannel* c = &state.channels[i];
        if (c->buffer == nullptr) continue;
        if (!a) {
            c->buffer->Stop();
        } else if (c->id != 0 && !c->paused) {
            // A DirectSound buffer can lose its memory while another application has the device
            // and cannot play until restored, so this comes before Play. Paused and free channels
            // stay stopped.
            c->buffer->Restore();
            c->buffer->Play(true);
            FeedChannel(c);
        }
    }
}

}  // namespace mixr
