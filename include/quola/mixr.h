/* The channel mixer: sample records, the sound registry entry and the "MIXR" table. */
#ifndef QUOLA_MIXR_H
#define QUOLA_MIXR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MIXR_MAX_SEGMENTS 64

/* Sample types. */
enum { MIXR_SAMPLE_EMPTY = 0, MIXR_SAMPLE_PCM = 1, MIXR_SAMPLE_OGG = 2, MIXR_SAMPLE_PLAYLIST = 3 };

/* A sample record; callers hold pointers as sample handles and do not read the fields. */
typedef struct MixrSample {
    char* name;           /* owned copy of the loaded name; null marks a free record */
    int32_t instances;    /* channels now playing this sample */
    int32_t type;         /* MIXR_SAMPLE_* */
    uint32_t load_flags;  /* flags given to MIXR_LoadSample */
    int32_t channels;     /* 1 mono, 2 stereo */
    int32_t bits;         /* bits per sample */
    int32_t rate;         /* Hz; 0 for a play list */
    uint8_t* data;        /* PCM bytes, or the whole compressed Ogg file; owned */
    int32_t data_bytes;
    int32_t pcm_bytes;    /* Ogg: decoded length in bytes */
    struct MixrSample* segments[MIXR_MAX_SEGMENTS]; /* play list segments */
    int32_t segment_count;
} MixrSample;

/* An entry of the host's sound registry, as RegisterSound returns it. */
typedef struct SoundEntry {
    char* name;           /* owned copy of the registered name; may be null */
    int32_t reserved0;
    int32_t rate;         /* the loaded sample's rate (0 for a play list) */
    int32_t channels;
    uint32_t reserved1;
    MixrSample* sample;   /* the loaded sample or play list; null until loaded */
} SoundEntry;

typedef void (*MixrLogFn)(const char* text);

/* Ids are channel ids from MIXR_PlaySample; 0xFFFFFFFF applies a setter to every channel. */
#define MIXR_ALL 0xFFFFFFFFu

typedef struct MixrInterface {
    int32_t version; /* 1 */
    uint8_t (*MIXR_InitAudio)(int32_t frequency, int32_t channels, int32_t no_thread);
    void (*MIXR_ShutdownAudio)(void);
    void (*MIXR_SetLogFunction)(MixrLogFn fn);
    void (*MIXR_SetMasterVolume)(float volume);
    float (*MIXR_GetMasterVolume)(void);
    MixrSample* (*MIXR_LoadSample)(const char* name, uint32_t flags);
    uint32_t (*MIXR_PlaySample)(MixrSample* sample, float volume, float pan, uint32_t flags);
    void (*MIXR_SetPitch)(uint32_t id, float pitch);
    void (*MIXR_SetVolume)(uint32_t id, float volume);
    void (*MIXR_SetPan)(uint32_t id, float pan);
    void (*MIXR_SetLoop)(uint32_t id, int32_t on);
    void (*MIXR_SetPaused)(uint32_t id, int32_t paused);
    float (*MIXR_GetPitch)(uint32_t id);
    float (*MIXR_GetVolume)(uint32_t id);
    float (*MIXR_GetPan)(uint32_t id);
    int32_t (*MIXR_GetLoop)(uint32_t id);
    int32_t (*MIXR_GetPaused)(uint32_t id);
    MixrSample* (*MIXR_GetChannelSample)(uint32_t id);
    int32_t (*MIXR_GetChannelStatus)(uint32_t id); /* 0 none, 1 playing, 2 paused */
    void (*MIXR_DynSwitchSample)(uint32_t id, MixrSample* playlist, int32_t start_segment, uint32_t transition);
    void (*MIXR_StopChannel)(uint32_t id);
    void (*MIXR_FadeChannel)(uint32_t id, float target, float seconds);
    void (*MIXR_Update)(void);
    void (*MIXR_SetActive)(uint8_t active);
} MixrInterface;

#ifdef __cplusplus
}
#endif

#endif
