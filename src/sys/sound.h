// The sound device of the OS layer: looping 16-bit PCM buffers with play and write
// positions, volume in hundredths of a decibel, pan and playback frequency, mixed by
// the device's own thread (SDL2 audio callback) into 16-bit stereo output.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

// Result codes, valued and named as the platform sound interface names them.
inline constexpr uint32_t kSoundOk = 0;
inline constexpr uint32_t kSoundErrNoInterface = 0x80004002u;     // E_NOINTERFACE
inline constexpr uint32_t kSoundErrNotImpl = 0x80004001u;         // E_NOTIMPL
inline constexpr uint32_t kSoundErrOutOfMemory = 0x8007000Eu;     // E_OUTOFMEMORY
inline constexpr uint32_t kSoundErrInvalidArg = 0x80070057u;      // E_INVALIDARG
inline constexpr uint32_t kSoundErrAllocated = 0x8878000Au;       // DSERR_ALLOCATED
inline constexpr uint32_t kSoundErrControlUnavail = 0x8878001Eu;  // DSERR_CONTROLUNAVAIL
inline constexpr uint32_t kSoundErrInvalidCall = 0x88780032u;     // DSERR_INVALIDCALL
inline constexpr uint32_t kSoundErrPrioLevelNeeded = 0x88780046u; // DSERR_PRIOLEVELNEEDED
inline constexpr uint32_t kSoundErrBadFormat = 0x88780064u;       // DSERR_BADFORMAT
inline constexpr uint32_t kSoundErrNoDriver = 0x88780078u;        // DSERR_NODRIVER
inline constexpr uint32_t kSoundErrBufferLost = 0x88780096u;      // DSERR_BUFFERLOST

inline constexpr int32_t kSoundVolumeMin = -10000;  // silent
inline constexpr int32_t kSoundPanLeft = -10000;
inline constexpr int32_t kSoundPanRight = 10000;
inline constexpr uint32_t kSoundFrequencyOriginal = 0;  // the buffer's own frequency
inline constexpr uint32_t kSoundFrequencyMin = 100;
inline constexpr uint32_t kSoundFrequencyMax = 100000;

// Device calls a test can make fail (SoundTestDevice::fail).
enum class SoundCall : int {
    Create, SetCooperativeLevel, CreatePrimary, SetFormat, CreateBuffer, Lock,
    GetCurrentPosition, Play, Stop, SetCurrentPosition, SetVolume, SetPan, SetFrequency, Restore,
    Count
};

class SoundDevice;

// One looping buffer of 16-bit PCM. All calls are thread-safe against the mixing thread.
class SoundBuffer {
public:
    // The whole buffer as one region (the second region is always empty).
    uint32_t Lock(void** region1, uint32_t* bytes1, void** region2, uint32_t* bytes2);
    uint32_t Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2);
    uint32_t Play(bool looping);
    uint32_t Stop();  // the position is kept
    uint32_t SetCurrentPosition(uint32_t byte_offset);
    // play = bytes the device has consumed (mod size); write = a small distance ahead of it.
    uint32_t GetCurrentPosition(uint32_t* play, uint32_t* write);
    uint32_t SetVolume(int32_t hundredths_db);  // 0 .. -10000
    uint32_t SetPan(int32_t pan);               // -10000 .. 10000
    uint32_t SetFrequency(uint32_t hz);         // 100 .. 100000, or 0 for the buffer's own
    uint32_t Restore();
    void Release();  // frees the buffer; the pointer is invalid afterwards

    // Read-only views for tests.
    bool playing() const { return playing_; }
    int32_t volume() const { return volume_; }
    int32_t pan() const { return pan_; }
    uint32_t frequency() const { return frequency_; }
    int channels() const { return channels_; }
    uint32_t bytes() const { return static_cast<uint32_t>(data_.size()); }

private:
    friend class SoundDevice;
    SoundBuffer(SoundDevice* device, int channels, uint32_t rate, uint32_t bytes);
    // Adds this buffer's next frames into the accumulator (device lock held).
    void MixInto(int32_t* accumulator, int frames, uint32_t output_rate);
    uint32_t Check(SoundCall call) const;

    SoundDevice* device_;
    int channels_;
    uint32_t rate_;            // the buffer's own frequency
    uint32_t frequency_ = 0;   // 0 = rate_
    std::vector<int16_t> data_;  // 16-bit samples, interleaved for stereo
    uint32_t frames_;
    uint64_t position_ = 0;    // frame index << 32 | fraction
    bool playing_ = false;
    bool looping_ = false;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    float gain_left_ = 1.0f, gain_right_ = 1.0f;       // targets
    float applied_left_ = 1.0f, applied_right_ = 1.0f;  // ramped toward the targets
};

// The device: opens the output at a frequency as 16-bit stereo and owns the buffers.
class SoundDevice {
public:
    ~SoundDevice();
    uint32_t SetCooperativeLevel();
    // The primary buffer: nothing to hold on this platform; kept as its own step.
    uint32_t CreatePrimaryBuffer();
    // Opens the output device: 16-bit, `channels` (2), `frequency` Hz.
    uint32_t SetFormat(int32_t frequency, int32_t channels, int32_t bits);
    // A secondary buffer of 16-bit PCM; channels 1 or 2; bytes a multiple of the block.
    uint32_t CreateBuffer(int32_t channels, int32_t frequency, uint32_t bytes, SoundBuffer** out);
    // Stops the output at once and frees every buffer; the device is gone. A real output
    // device finishes closing in the background (queued sound is not drained); a driver
    // that writes a file is closed before this returns, so the file is whole.
    void Release();

    // Mixes `frames` output frames of every playing buffer (what the device callback does).
    void Render(int16_t* out, int frames);
    int32_t output_rate() const { return output_rate_; }
    int32_t buffer_count();

private:
    friend class SoundBuffer;
    friend uint32_t SoundCreate(SoundDevice** out);
    SoundDevice() = default;
    void RemoveBuffer(SoundBuffer* buffer);

    std::mutex lock_;  // held around buffer reads and position updates only
    std::vector<SoundBuffer*> buffers_;
    std::vector<int32_t> accumulator_;
    int32_t output_rate_ = 0;
    uint32_t sdl_device_ = 0;  // 0 = not open (or the test device)
    bool sdl_audio_ = false;   // the SDL audio subsystem was initialised by us
    int chunk_frames_ = 1024;  // frames per device callback, for the write distance
};

// Opens the platform sound device (DirectSoundCreate's place).
uint32_t SoundCreate(SoundDevice** out);

// Test double: while installed, SoundCreate makes a device without an output; the test
// renders it by hand (SoundDevice::Render) and chosen calls fail with chosen codes.
struct SoundTestDevice {
    uint32_t fail[static_cast<int>(SoundCall::Count)] = {};  // non-zero: the code to fail with
    int chunk_frames = 256;           // what one Render call is taken to be, for write positions
    SoundDevice* device = nullptr;    // the device made while installed
    int calls[static_cast<int>(SoundCall::Count)] = {};
    void Fail(SoundCall call, uint32_t code) { fail[static_cast<int>(call)] = code; }
};
void SoundUseTestDevice(SoundTestDevice* test_device);

// Output rendered by its owner instead of a device thread (a driver that steps time
// itself, quola-run --fast): while on, SoundCreate opens no platform output, and
// SoundRenderManualOutput mixes the next frames of the device made meanwhile.
void SoundUseManualOutput(bool on);
// Mixes `frames` 16-bit stereo frames of that device into out (2 * frames samples);
// false, with out left untouched, when no such device is open.
bool SoundRenderManualOutput(int16_t* out, int frames);
// Frames one SoundRenderManualOutput call should not exceed (the write distance).
inline constexpr int kSoundManualChunkFrames = 256;

// The platform's text for the last failed open (for a log line).
const char* SoundLastError();

// 10^(hundredths/2000), 0 for -10000 and below.
float SoundAttenuationGain(int32_t hundredths_db);
