// The sound device on SDL2 audio: buffers are mixed by the audio callback with linear
// interpolation, per-buffer gain ramps and saturation into 16-bit stereo output.
// A test double (SoundUseTestDevice) renders by hand and fails chosen calls; the
// manual output (SoundUseManualOutput) is rendered by a driver that steps time itself.
#include "sys/sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Mixes 16-bit PCM buffers into one stereo stream. Render clears a 32-bit accumulator, each listed
// buffer adds its frames through MixInto, and the sums are then clamped to 16 bits. SDL's audio
// thread reaches Render through AudioCallback, while a test calls it directly. SoundCreate comes
// first, and SetFormat must succeed before anything is heard, because Render mixes nothing while
// the output rate is 0. Control calls and mixing share positions, gains and the buffer list under
// the device's mutex.
SoundTestDevice* test_device = nullptr;

// Output devices still closing on a thread of their own: SDL's close sleeps two device
// chunks for queued sound to drain, which nobody needs once the sound has stopped.
std::atomic<int> closes_pending{0};
// The SDL audio subsystem is up for our devices (main thread only). It stays up while a
// close is pending, so that no quit of the subsystem meets a close under way.
bool audio_subsystem_held = false;

int CloseOutputThread(void* device) {
    SDL_CloseAudioDevice(static_cast<SDL_AudioDeviceID>(reinterpret_cast<uintptr_t>(device)));
    closes_pending.fetch_sub(1);
    return 0;
}

// A driver that writes what it plays into a file (the capture driver): the file is only
// whole once the device is closed, so that close is waited for.
bool OutputIsAFile() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr && std::strcmp(driver, "disk") == 0;
}

// Stops the output at once; a real device is closed in the background.
void CloseOutput(SDL_AudioDeviceID id) {
    SDL_PauseAudioDevice(id, 1);  // takes the device lock: no callback runs after this
    if (!OutputIsAFile()) {
        closes_pending.fetch_add(1);
        SDL_Thread* closer = SDL_CreateThread(CloseOutputThread, "sound close",
                                              reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
        if (closer != nullptr) {
            SDL_DetachThread(closer);
            return;
        }
        closes_pending.fetch_sub(1);
    }
    SDL_CloseAudioDevice(id);
}

void WaitForPendingCloses() {
    while (closes_pending.load() > 0) SDL_Delay(1);
}
// The manual output: devices made while it is on are rendered by their owner.
struct ManualOutput {
    bool on = false;
    SoundDevice* device = nullptr;
};
ManualOutput manual_output;

// Counts the call even when it is set to fail. kSoundOk is 0, so callers can treat a non-zero
// result as the code to return at once.
uint32_t CheckCall(SoundCall call) {
    if (test_device == nullptr) return kSoundOk;
    int index = static_cast<int>(call);
    test_device->calls[index] += 1;
    return test_device->fail[index];
}

void AudioCallback(void* user, Uint8* stream, int len) {
    // SDL gives the length in bytes, and a 16-bit stereo frame takes 4: 4096 bytes are 1024
    // frames.
    static_cast<SoundDevice*>(user)->Render(reinterpret_cast<int16_t*>(stream), len / 4);
}

// Frames per device callback near 20 ms, a power of two as SDL prefers.
int ChunkFramesFor(int32_t frequency) {
    // Doubles until the chunk lasts at least 1/50 s: at 44100 Hz, 512 * 50 = 25600 is too short
    // and 1024 * 50 = 51200 is enough.
    int frames = 256;
    while (frames * 50 < frequency && frames < 8192) frames *= 2;
    return frames;
}

// 2^-32, which scales the low half of a position to a fraction of a frame: 0x80000000 becomes 0.5.
constexpr float kFraction = 1.0f / 4294967296.0f;

}  // namespace

float SoundAttenuationGain(int32_t hundredths_db) {
    // The lowest setting gives true silence, where the formula would still leave 0.00001. By the
    // formula, -600 gives 10^-0.3, about 0.5.
    if (hundredths_db <= kSoundVolumeMin) return 0.0f;
    if (hundredths_db >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(hundredths_db) / 2000.0f);
}

// ---- buffers ----

SoundBuffer::SoundBuffer(SoundDevice* device, int channels, uint32_t rate, uint32_t bytes)
    : device_(device), channels_(channels), rate_(rate), data_(bytes / 2, 0),
      frames_(bytes / (2u * static_cast<uint32_t>(channels))) {}

uint32_t SoundBuffer::Check(SoundCall call) const { return CheckCall(call); }

// data_ keeps its size after construction, so the region stays valid until the buffer is freed.
uint32_t SoundBuffer::Lock(void** region1, uint32_t* bytes1, void** region2, uint32_t* bytes2) {
    if (uint32_t code = Check(SoundCall::Lock)) return code;
    // The caller writes the part the device is not reading; no device lock is needed.
    *region1 = data_.data();
    *bytes1 = static_cast<uint32_t>(data_.size() * 2);
    if (region2) *region2 = nullptr;
    if (bytes2) *bytes2 = 0;
    return kSoundOk;
}

uint32_t SoundBuffer::Unlock(void*, uint32_t, void*, uint32_t) {
    // Taking the device lock once orders the caller's writes before the mixing thread's reads.
    std::lock_guard<std::mutex> hold(device_->lock_);
    return kSoundOk;
}

// Starts from the kept position. On a buffer already playing, only the looping flag can change.
uint32_t SoundBuffer::Play(bool looping) {
    if (uint32_t code = Check(SoundCall::Play)) return code;
    std::lock_guard<std::mutex> hold(device_->lock_);
    playing_ = true;
    looping_ = looping;
    return kSoundOk;
}

uint32_t SoundBuffer::Stop() {
    if (uint32_t code = Check(SoundCall::Stop)) return code;
    std::lock_guard<std::mutex> hold(device_->lock_);
    playing_ = false;
    return kSoundOk;
}

uint32_t SoundBuffer::SetCurrentPosition(uint32_t byte_offset) {
    if (uint32_t code = Check(SoundCall::SetCurrentPosition)) return code;
    std::lock_guard<std::mutex> hold(device_->lock_);
    // Rounds down to a whole frame: in stereo, byte 10 falls in frame 2.
    uint32_t frame = byte_offset / (2u * static_cast<uint32_t>(channels_));
    // Wraps past the end and clears the fraction, which MixInto requires for its fast path.
    position_ = static_cast<uint64_t>(frame % (frames_ ? frames_ : 1)) << 32;
    return kSoundOk;
}

uint32_t SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    if (uint32_t code = Check(SoundCall::GetCurrentPosition)) return code;
    std::lock_guard<std::mutex> hold(device_->lock_);
    uint32_t block = 2u * static_cast<uint32_t>(channels_);
    uint32_t frame = static_cast<uint32_t>(position_ >> 32);
    uint32_t hz = frequency_ ? frequency_ : rate_;
    // Before SetFormat the rate is 0; 1 stands in to keep the division below defined.
    int32_t out_rate = device_->output_rate_ > 0 ? device_->output_rate_ : 1;
    // The next device chunk is as good as committed: the write position lies beyond it.
    uint64_t ahead = static_cast<uint64_t>(device_->chunk_frames_) * hz / static_cast<uint32_t>(out_rate) + 2;
    if (play) *play = frame * block;
    // For a 22050 Hz buffer on a 44100 Hz output with 1024-frame chunks, the write position is 512
    // + 2 frames ahead, wrapped at the buffer's end.
    if (write) *write = static_cast<uint32_t>(((frame + ahead) % (frames_ ? frames_ : 1)) * block);
    return kSoundOk;
}

uint32_t SoundBuffer::SetVolume(int32_t hundredths_db) {
    if (uint32_t code = Check(SoundCall::SetVolume)) return code;
    // Out-of-range values are refused rather than clamped, and the old volume stays.
    if (hundredths_db > 0 || hundredths_db < kSoundVolumeMin) return kSoundErrInvalidArg;
    std::lock_guard<std::mutex> hold(device_->lock_);
    volume_ = hundredths_db;
    float gain = SoundAttenuationGain(volume_);
    // Pan only lowers the opposite side: pan 600 keeps the right at full gain and halves the left.
    // These are targets that MixInto ramps to.
    gain_left_ = gain * (pan_ > 0 ? SoundAttenuationGain(-pan_) : 1.0f);
    gain_right_ = gain * (pan_ < 0 ? SoundAttenuationGain(pan_) : 1.0f);
    return kSoundOk;
}

uint32_t SoundBuffer::SetPan(int32_t pan) {
    if (uint32_t code = Check(SoundCall::SetPan)) return code;
    if (pan < kSoundPanLeft || pan > kSoundPanRight) return kSoundErrInvalidArg;
    std::lock_guard<std::mutex> hold(device_->lock_);
    pan_ = pan;
    // Recomputed from the stored volume, so volume and pan can be set in either order.
    float gain = SoundAttenuationGain(volume_);
    gain_left_ = gain * (pan_ > 0 ? SoundAttenuationGain(-pan_) : 1.0f);
    gain_right_ = gain * (pan_ < 0 ? SoundAttenuationGain(pan_) : 1.0f);
    return kSoundOk;
}

uint32_t SoundBuffer::SetFrequency(uint32_t hz) {
    if (uint32_t code = Check(SoundCall::SetFrequency)) return code;
    // 0 lies below the minimum but is let through, as it selects the buffer's own rate.
    if (hz != kSoundFrequencyOriginal && (hz < kSoundFrequencyMin || hz > kSoundFrequencyMax))
        return kSoundErrInvalidArg;
    std::lock_guard<std::mutex> hold(device_->lock_);
    // The fractional position carries on, so a new step changes pitch without a jump.
    frequency_ = hz;
    return kSoundOk;
}

uint32_t SoundBuffer::Restore() { return Check(SoundCall::Restore); }

void SoundBuffer::Release() {
    // Unlisting takes the device lock, so a chunk being mixed finishes before the memory is freed.
    device_->RemoveBuffer(this);
    delete this;
}

namespace {

// Round to nearest without a library call (lrintf is not inlined under errno rules).
inline int32_t RoundToInt(float v) { return static_cast<int32_t>(v + (v >= 0.0f ? 0.5f : -0.5f)); }

// The mixing loop for one buffer layout; returns the new position, or `end` when a
// non-looping buffer ran out.
template <int Channels>
uint64_t MixLoop(const int16_t* s, uint32_t frames, bool looping, uint64_t pos, uint64_t step, int32_t* acc,
                 int count, float gl, float gr, float dl, float dr) {
    const uint64_t end = static_cast<uint64_t>(frames) << 32;
    for (int i = 0; i < count; ++i) {
        uint32_t idx = static_cast<uint32_t>(pos >> 32);
        uint32_t next = idx + 1;
        // On the last frame a looping buffer blends toward frame 0, so the seam is smooth; a
        // buffer played once holds its last sample.
        if (next >= frames) next = looping ? 0 : idx;
        float t = static_cast<float>(static_cast<uint32_t>(pos)) * kFraction;
        float left, right;
        if constexpr (Channels == 1) {
            float a = s[idx], b = s[next];
            // Halfway between samples 100 and 200, t is 0.5 and the result is 150.
            left = right = a + (b - a) * t;
        } else {
            float al = s[2 * idx], bl = s[2 * next], ar = s[2 * idx + 1], br = s[2 * next + 1];
            left = al + (bl - al) * t;
            right = ar + (br - ar) * t;
        }
        acc[2 * i] += RoundToInt(left * gl);
        acc[2 * i + 1] += RoundToInt(right * gr);
        // The gain moves after its use, so the chunk starts at the old gain and the next one
        // starts at the target.
        gl += dl;
        gr += dr;
        pos += step;
        if (pos >= end) {
            if (!looping) return end;
            // The remainder keeps the overshoot and also covers a step longer than the whole
            // buffer.
            pos %= end;
        }
    }
    return pos;
}

// The common case: the buffer's frequency is the output's and the gain is steady.
template <int Channels>
uint64_t MixStraight(const int16_t* s, uint32_t frames, bool looping, uint64_t pos, int32_t* acc, int count,
                     float gl, float gr) {
    uint32_t idx = static_cast<uint32_t>(pos >> 32);
    int i = 0;
    while (i < count) {
        // Splits the work at the buffer's end, so the inner loop needs no wrap test: from frame 90
        // of 100 with 25 wanted, the runs are 10 and 15.
        int run = static_cast<int>(std::min<uint64_t>(frames - idx, static_cast<uint64_t>(count - i)));
        const int16_t* p = s + static_cast<size_t>(idx) * Channels;
        int32_t* a = acc + 2 * i;
        for (int k = 0; k < run; ++k) {
            // For mono both indexes name the same sample; for stereo the second is the right
            // channel.
            float left = p[Channels * k], right = p[Channels * k + Channels - 1];
            a[2 * k] += RoundToInt(left * gl);
            a[2 * k + 1] += RoundToInt(right * gr);
        }
        i += run;
        idx += static_cast<uint32_t>(run);
        if (idx >= frames) {
            if (!looping) return static_cast<uint64_t>(frames) << 32;
            idx = 0;
        }
    }
    return static_cast<uint64_t>(idx) << 32;
}

}  // namespace

void SoundBuffer::MixInto(int32_t* accumulator, int frames, uint32_t output_rate) {
    // A stopped buffer keeps its position and applied gains, so a volume set meanwhile ramps in
    // over its first chunk after Play.
    if (!playing_ || frames_ == 0 || frames <= 0) return;
    const uint32_t hz = frequency_ ? frequency_ : rate_;
    // Buffer frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives
    // 0x80000000, half a frame.
    const uint64_t step = (static_cast<uint64_t>(hz) << 32) / output_rate;
    const uint64_t end = static_cast<uint64_t>(frames_) << 32;
    // Gain changes ramp over the chunk instead of stepping, so they do not click.
    const float gl = applied_left_, gr = applied_right_;
    const float dl = (gain_left_ - gl) / static_cast<float>(frames);
    const float dr = (gain_right_ - gr) / static_cast<float>(frames);
    uint64_t pos;
    // MixStraight ignores the fraction and holds the gain, so it needs equal rates, no ramp and a
    // position on a whole frame.
    if (step == (uint64_t{1} << 32) && dl == 0.0f && dr == 0.0f && static_cast<uint32_t>(position_) == 0) {
        if (gl == 0.0f && gr == 0.0f) {  // silent: only the position moves
            uint64_t advanced = (position_ >> 32) + static_cast<uint64_t>(frames);
            // From frame 90 of 100, a 256-frame chunk leaves a looping buffer at 346 % 100 = 46
            // and ends one played once.
            pos = looping_ ? (advanced % frames_) << 32 : (advanced >= frames_ ? end : advanced << 32);
        } else {
            pos = channels_ == 1 ? MixStraight<1>(data_.data(), frames_, looping_, position_, accumulator, frames, gl, gr)
                                 : MixStraight<2>(data_.data(), frames_, looping_, position_, accumulator, frames, gl, gr);
        }
    } else {
        pos = channels_ == 1 ? MixLoop<1>(data_.data(), frames_, looping_, position_, step, accumulator, frames, gl, gr, dl, dr)
                             : MixLoop<2>(data_.data(), frames_, looping_, position_, step, accumulator, frames, gl, gr, dl, dr);
    }
    // Looping positions are wrapped below the end, so only a finished single play gets here; it
    // rewinds for the next Play.
    if (pos >= end) {  // a buffer played once has ended
        playing_ = false;
        pos = 0;
    }
    position_ = pos;
    // Takes the exact target rather than the summed steps, so rounding cannot keep the next chunk
    // off the fast path.
    applied_left_ = gain_left_;
    applied_right_ = gain_right_;
}

// ---- device ----

uint32_t SoundCreate(SoundDevice** out) {
    *out = nullptr;
    if (uint32_t code = CheckCall(SoundCall::Create)) return code;
    auto* device = new SoundDevice();
    if (test_device != nullptr) {
        device->chunk_frames_ = test_device->chunk_frames;
        test_device->device = device;
    } else if (manual_output.on) {
        device->chunk_frames_ = kSoundManualChunkFrames;
        manual_output.device = device;
    } else {
        WaitForPendingCloses();
        if (!audio_subsystem_held) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                delete device;
                return kSoundErrNoDriver;
            }
            audio_subsystem_held = true;
        }
        // The drivers that play into nothing or into a file serve only who names them.
        const char* driver = SDL_GetCurrentAudioDriver();
        const char* asked = std::getenv("SDL_AUDIODRIVER");
        if ((!asked || !*asked) && driver && (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audio_subsystem_held = false;
            delete device;
            return kSoundErrNoDriver;
        }
        device->sdl_audio_ = true;
    }
    *out = device;
    return kSoundOk;
}

// Only the pointer is kept, so the double must outlive its use; null returns to SDL.
void SoundUseTestDevice(SoundTestDevice* device) { test_device = device; }

void SoundUseManualOutput(bool on) { manual_output.on = on; }

bool SoundRenderManualOutput(int16_t* out, int frames) {
    if (manual_output.device == nullptr) return false;
    manual_output.device->Render(out, frames);
    return true;
}

SoundDevice::~SoundDevice() = default;

uint32_t SoundDevice::SetCooperativeLevel() { return CheckCall(SoundCall::SetCooperativeLevel); }

uint32_t SoundDevice::CreatePrimaryBuffer() { return CheckCall(SoundCall::CreatePrimary); }

uint32_t SoundDevice::SetFormat(int32_t frequency, int32_t channels, int32_t bits) {
    if (uint32_t code = CheckCall(SoundCall::SetFormat)) return code;
    if (channels != 2 || bits != 16 || frequency < static_cast<int32_t>(kSoundFrequencyMin) ||
        frequency > static_cast<int32_t>(kSoundFrequencyMax))
        return kSoundErrBadFormat;
    // An open output cannot change format. The test device never opens one, so it may be set
    // again.
    if (sdl_device_ != 0) return kSoundErrInvalidCall;
    // Set before the output starts, because the callback reads the rate through Render.
    output_rate_ = frequency;
    if (!sdl_audio_) return kSoundOk;  // the test device: rendered by hand

    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = frequency;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = static_cast<Uint16>(ChunkFramesFor(frequency));
    want.callback = AudioCallback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the hardware takes.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        output_rate_ = 0;
        return kSoundErrNoDriver;
    }
    // The chunk size SDL settled on drives the write distance in GetCurrentPosition.
    chunk_frames_ = have.samples > 0 ? have.samples : want.samples;
    sdl_device_ = id;
    // SDL opens devices paused; callbacks start here.
    SDL_PauseAudioDevice(id, 0);
    return kSoundOk;
}

uint32_t SoundDevice::CreateBuffer(int32_t channels, int32_t frequency, uint32_t bytes, SoundBuffer** out) {
    *out = nullptr;
    if (uint32_t code = CheckCall(SoundCall::CreateBuffer)) return code;
    // The size must be whole frames: 10 bytes of stereo are refused, since 10 % 4 is 2.
    if ((channels != 1 && channels != 2) || frequency < static_cast<int32_t>(kSoundFrequencyMin) ||
        frequency > static_cast<int32_t>(kSoundFrequencyMax) || bytes == 0 ||
        bytes % (2u * static_cast<uint32_t>(channels)) != 0)
        return kSoundErrInvalidArg;
    // Allocated before taking the lock, so the mixing thread waits only for the list insertion.
    auto* buffer = new SoundBuffer(this, channels, static_cast<uint32_t>(frequency), bytes);
    std::lock_guard<std::mutex> hold(lock_);
    buffers_.push_back(buffer);
    *out = buffer;
    return kSoundOk;
}

void SoundDevice::RemoveBuffer(SoundBuffer* buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

int32_t SoundDevice::buffer_count() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int32_t>(buffers_.size());
}

void SoundDevice::Render(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    // Zeroes the sums for this chunk; the vector keeps its capacity between calls of the same
    // size.
    accumulator_.assign(static_cast<size_t>(frames) * 2, 0);
    // Skipping a zero rate leaves silence and keeps MixInto from dividing by zero.
    if (output_rate_ > 0)
        for (SoundBuffer* b : buffers_) b->MixInto(accumulator_.data(), frames, static_cast<uint32_t>(output_rate_));
    // 30000 + 10000 becomes 32767, where a plain narrowing would wrap to -25536.
    for (size_t i = 0; i < accumulator_.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(accumulator_[i], -32768, 32767));
}

void SoundDevice::Release() {
    if (sdl_device_ != 0) CloseOutput(sdl_device_);
    sdl_device_ = 0;
    std::vector<SoundBuffer*> left;
    {
        std::lock_guard<std::mutex> hold(lock_);
        left.swap(buffers_);
    }
    for (SoundBuffer* b : left) delete b;
    if (sdl_audio_ && closes_pending.load() == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_subsystem_held = false;
    }
    if (test_device != nullptr && test_device->device == this) test_device->device = nullptr;
    if (manual_output.device == this) manual_output.device = nullptr;
    delete this;
}

// Read it soon after the failure, since a later SDL error replaces the text.
const char* SoundLastError() { return SDL_GetError(); }
