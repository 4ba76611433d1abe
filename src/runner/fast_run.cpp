// The stepped clock of quola-run --fast. Frame k starts k frame times after the loop
// began; after its Frame the mixer runs its 52 ms updates that fall inside the frame's
// time, each with the clock set to its moment, and the output of that time is mixed.
#include "runner/fast_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/host.h"
#include "sys/clock.h"
#include "sys/fs.h"
#include "sys/sound.h"

namespace {

constexpr uint32_t kMixerUpdateMs = 52;  // the feeding thread's period

struct FastRun {
    // Deliberate: docs/deliberate-behaviours.md#fast-steps-clock
    FakeClock clock;               // the engine's clock while the run lasts
    uint32_t frame_ms = 0;         // fixed time per frame, 0: the module's period
    uint32_t frame_start = 0;      // clock value the current frame started at
    uint32_t current_ms = 0;       // its length
    uint32_t next_update = 0;      // clock value of the next mixer update
    bool updates_started = false;
    uint64_t rendered_frames = 0;  // sound frames mixed so far
    uint64_t sound_time_ms = 0;    // milliseconds the sound has been rendered for
    FILE* raw = nullptr;
    int raw_errno = 0;             // the first failed write's reason
    bool raw_failed = false;
    std::vector<int16_t> chunk;
};
FastRun fast;

FrameWait SteppedWait(uint32_t last, int32_t period_ms) {
    const uint32_t ms = fast.frame_ms != 0 ? fast.frame_ms : static_cast<uint32_t>(period_ms);
    fast.clock.now = last + ms;
    fast.frame_start = fast.clock.now;
    fast.current_ms = ms;
    return {fast.clock.now, ms};
}

// Mixes the sound frames due up to sound time end_ms (from the run's start).
void RenderUpTo(uint64_t end_ms) {
    const int32_t rate = host.params.audio_rate;
    const uint64_t due = end_ms * static_cast<uint64_t>(rate) / 1000u;
    while (fast.rendered_frames < due) {
        const int frames = static_cast<int>(
            std::min<uint64_t>(due - fast.rendered_frames, static_cast<uint64_t>(kSoundManualChunkFrames)));
        fast.chunk.assign(static_cast<size_t>(frames) * 2, 0);
        SoundRenderManualOutput(fast.chunk.data(), frames);
        if (fast.raw) {
            // Little-endian 16-bit samples, as the capture's raw file holds them.
            unsigned char bytes[kSoundManualChunkFrames * 4];
            for (size_t i = 0; i < fast.chunk.size(); ++i) {
                const uint16_t v = static_cast<uint16_t>(fast.chunk[i]);
                bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
                bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
            }
            const size_t length = fast.chunk.size() * 2;
            if (std::fwrite(bytes, 1, length, fast.raw) != length && !fast.raw_failed) {
                fast.raw_failed = true;
                fast.raw_errno = errno;
            }
        }
        fast.rendered_frames += static_cast<uint64_t>(frames);
    }
}

}  // namespace

bool BeginFastRun(const std::string& raw_audio_path, uint32_t frame_time_ms, std::string& error) {
    fast = FastRun{};
    fast.frame_ms = frame_time_ms;
    fast.clock.now = 1000;  // any start: the engine only subtracts clock values
    if (!raw_audio_path.empty()) {
        // Created exclusively: a link at the name is removed, never followed.
        std::string reason;
        fast.raw = SysCreateOutputFile(raw_audio_path.c_str(), &reason);
        if (!fast.raw) {
            error = raw_audio_path + ": " + reason;
            return false;
        }
    }
    SysUseFakeClock(&fast.clock);
    SoundUseManualOutput(true);
    host_hooks.frame_wait = SteppedWait;
    host_hooks.mixer_without_thread = true;
    return true;
}

void StepFastAudio() {
    if (!host.audio_present || !mixer) return;
    const uint32_t start = fast.frame_start;
    if (!fast.updates_started) {
        fast.next_update = start;
        fast.updates_started = true;
    }
    const uint64_t frame_begin_sound_ms = fast.sound_time_ms;
    // Updates that fall inside this frame's time, each at its moment; the sound between them.
    while (static_cast<int32_t>(fast.next_update - (start + fast.current_ms)) < 0) {
        const uint32_t offset = fast.next_update - start;
        RenderUpTo(frame_begin_sound_ms + offset);
        fast.clock.now = fast.next_update;
        mixer->MIXR_Update();
        fast.next_update += kMixerUpdateMs;
    }
    fast.sound_time_ms = frame_begin_sound_ms + fast.current_ms;
    RenderUpTo(fast.sound_time_ms);
    fast.clock.now = start;  // the loop measures the next frame from this one's start
}

bool EndFastRun(std::string& error) {
    if (!fast.raw) return true;
    if (!fast.raw_failed && std::fflush(fast.raw) != 0) {
        fast.raw_failed = true;
        fast.raw_errno = errno;
    }
    if (std::fclose(fast.raw) != 0 && !fast.raw_failed) {
        fast.raw_failed = true;
        fast.raw_errno = errno;
    }
    fast.raw = nullptr;
    if (!fast.raw_failed) return true;
    error = std::string("the sound could not be written: ") +
            (fast.raw_errno != 0 ? std::strerror(fast.raw_errno) : "write failed");
    return false;
}
