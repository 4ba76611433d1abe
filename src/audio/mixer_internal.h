// The mixer's records and its one state struct, shared by the mixer's files: the channel
// table and allocation (mixer.cpp), the device feed (mixer_feed.cpp), sample loading
// (sample_loader.cpp, ogg_stream.cpp) and play lists (playlist.cpp).
#pragma once
#include <string>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "quola/mixr.h"
#include "base/printf_check.h"
#include "sys/sound.h"

namespace mixr {

inline constexpr int kChannelTableSize = 64;
inline constexpr int kSampleTableSize = 512;
inline constexpr int kStereoChannels = 8;
inline constexpr int kAllocationScanLimit = 36;
inline constexpr int kInstanceLimit = 8;
inline constexpr int kBitsPerSample = 16;
inline constexpr uint32_t kFeedPeriodMs = 52;
inline constexpr int32_t kMinFrequency = 100;
inline constexpr int32_t kMaxFrequency = 100000;
inline constexpr int kLogVerbosity = 1;
inline constexpr int kLogBufferBytes = 4096;
inline constexpr int kMinChannelCount = 8;   // the last 8 are stereo
inline constexpr int kMaxChannelCount = 64;  // the table size
inline constexpr int64_t kDecodeLimitBytes = 256000;      // decode at load up to this (flags 0)
inline constexpr int64_t kDecodeAllocationCap = 64 << 20;  // larger decodes are streamed
inline constexpr int kMaxDecodeErrors = 33;  // consecutive errors skipped; the 34th ends a read
inline constexpr int kMaxPlaylistLine = 511;
inline constexpr int kPlaylistEmptyReads = 4;

inline constexpr uint32_t kLoadStream = 0x1;
inline constexpr uint32_t kLoadNullRecord = 0x8;
inline constexpr uint32_t kPlayLoop = 0x1;

inline constexpr uint32_t kSwitchCut = 0x04;
inline constexpr uint32_t kSwitchFade5 = 0x20;
inline constexpr uint32_t kSwitchFade = 0x08;
inline constexpr uint32_t kSwitchContinue = 0x80;

struct MixrChannel {
    uint32_t id = 0;           // 0 = free
    int32_t kind = 0;          // 1 mono, 2 stereo, 0 no buffer
    SoundBuffer* buffer = nullptr;
    int32_t buffer_bytes = 0;
    int32_t next_half = 0;
    int32_t last_play_cursor = 0;
    uint8_t started = 0;
    MixrSample* sample = nullptr;
    int32_t loop = 0;
    int32_t paused = 0;
    float volume = 0.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
    float fade_rate = 0.0f;
    float fade_target = 0.0f;
    int32_t remaining_bytes = 0;
    int32_t played_bytes = 0;
    int32_t read_pos = 0;
    uint8_t decoding = 0;
    OggVorbis_File decoder{};
    MixrSample* current_segment = nullptr;
    int32_t segment_index = 0;
};

// The loader's memory source for the Ogg Vorbis callbacks.
struct MemorySource {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    int32_t position = 0;
};

// The log function the mixer starts with: writes the text to standard output.
void DefaultMixerLog(const char* text);

// Shared by the calling thread and the feeding thread: the flags and the log function are
// atomics; every other field the feeding thread touches is read or written under lock.
struct MixerState {
    std::atomic<bool> initialised{false};
    std::atomic<bool> active{false};
    int32_t frequency = 0;
    int32_t channel_count = 0;
    int32_t no_thread = 0;
    int32_t buffer_bytes = 0;
    float master_volume = 0.0f;   // 0 before the first initialisation; written under lock
    int32_t playing_count = 0;
    // Deliberate: docs/deliberate-behaviours.md#sound-ids
    uint32_t id_counter = 1;      // the first id handed out is 2
    int32_t pending_start_segment = 0;
    uint32_t last_switch_id = 0;  // MIXR_DynSwitchSample's previous id, for its log lines
    SoundDevice* device = nullptr;
    SoundBuffer* silence = nullptr;
    uint32_t last_tick = 0;
    bool first_tick_done = false;
    std::atomic<bool> update_busy{false};
    std::atomic<bool> thread_quit{false};
    std::atomic<bool> thread_running{false};
    std::mutex thread_wake_lock;             // with thread_wake: the feeding thread's sleep
    std::condition_variable thread_wake;
    std::thread thread;
    std::atomic<MixrLogFn> log_fn{DefaultMixerLog};  // null: nothing is logged
    std::recursive_mutex lock;
    MixrSample samples[kSampleTableSize] = {};
    MixrSample overflow = {};
    MixrChannel channels[kChannelTableSize];
};
extern MixerState state;

// Logging: level 0 always, 1 and 2 when the fixed verbosity reaches them.
void MixerLog(int level, const char* format, ...) QUOLA_PRINTF_CHECK(2, 3);

// Channels (mixer.cpp).
MixrChannel* FindChannel(uint32_t id);
MixrChannel* AllocateChannel(int32_t kind);
void ReleaseChannel(MixrChannel* channel);
int32_t VolumeToAttenuation(float effective);
int32_t SampleLength(const MixrSample* sample);
// MIXR_PlaySample, or continue-play from source when source is not null.
uint32_t PlaySampleFrom(MixrSample* sample, float volume, float pan, uint32_t flags, MixrChannel* source);
void StopChannel(uint32_t id);
void SetChannelVolume(uint32_t id, float volume);
void FadeChannel(uint32_t id, float target, float seconds);
void ApplyVolume(MixrChannel* channel);

// Device feed (mixer_feed.cpp).
uint8_t InitAudio(int32_t frequency, int32_t count, int32_t no_thread);
void ShutdownAudio();
void Update();
void SetActive(uint8_t active);
void FeedChannel(MixrChannel* channel);
void FillHalf(int32_t n, MixrChannel* channel, uint8_t* destination);
void ReportDirectSoundError(const char* context, uint32_t code);
// The text ReportDirectSoundError logs, without the "MIXR DirectSound error" frame.
void FormatDirectSoundError(char* out, size_t out_bytes, const char* context, uint32_t code);
SoundBuffer* CreateChannelBuffer(int32_t channels);

// Samples (sample_loader.cpp, ogg_stream.cpp).
MixrSample* LoadSample(const char* name, uint32_t flags);
// The readers over bytes already in memory; the record takes ownership of bytes.
bool ReadWav(MixrSample* sample, uint8_t* bytes, int32_t size);
bool ReadOggVorbis(MixrSample* sample, uint8_t* bytes, int32_t size);
int32_t FillMemoryPcm(int32_t n, MixrChannel* channel, uint8_t* destination);
int32_t FillOggStream(int32_t n, MixrChannel* channel, uint8_t* destination);
bool BeginOggVorbisDecoding(MixrChannel* channel);
void EndOggVorbisDecoding(MixrChannel* channel);
ov_callbacks MemoryCallbacks();
ov_callbacks ChannelCallbacks();
void FreeSampleTable();
// Loads a WAV or Ogg sample's file again into the same record (developer mode); channels
// playing it stop. False (logged) when it is no file sample or the new file fails: the
// record then keeps its old data.
bool ReloadSample(MixrSample* s);
// The whole file (resource pak member first, else disk), malloc'ed; null when unreadable.
// A file on disk that is not a regular file or is too large to read whole is refused
// without reading; *refusal (when not null) then gets the reason.
uint8_t* ReadSoundFile(const char* name, int32_t* size_out, std::string* refusal = nullptr);

// Play lists (playlist.cpp).
int32_t FillPlaylist(int32_t n, MixrChannel* channel, uint8_t* destination);
MixrSample* CurrentDynSample(MixrChannel* channel);
void DynSwitchSample(uint32_t id, MixrSample* list, int32_t start, uint32_t flags);
void AddSegment(MixrSample* list, MixrSample* segment);
// Calls on_name for every name line of a play-list file, in order, until it returns false.
void ParsePlaylist(const uint8_t* bytes, size_t size, bool (*on_name)(const char* name, void* user), void* user);

}  // namespace mixr
