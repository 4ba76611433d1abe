/* The web pass's check module: what a browser page must give a game, each result on its
   own log line (the page copies log lines to the browser console).
   - Its environment: QUOLA_WEB_CHECK from the page address's query.
   - Saves that outlive the page: Init reads runs.txt from UserFiles, counts this run and
     writes it back ("web check: runs=N"), so the Nth load of a page in one browser
     profile logs runs=N.
   - Sound: it writes a one-second 440 Hz tone as tone.wav into the game folder and plays
     it looped for the whole run (the page runner counts what reaches Web Audio).
   - The frame period: it asks for 20 ms frames and, after 100 frames, logs how many were
     handed less than the period (the page's frame wait must never end early) and the
     time they were handed in all, then quits. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quola/quola.h"
#include "support/test_module.h"

#define CHECK_FRAMES 100
#define TONE_RATE 44100

static ProgInterface prog;
static int frames;
static int short_frames;
static double handed_seconds;

static void PutLe(unsigned char* at, uint32_t value, int bytes) {
    int i;
    for (i = 0; i < bytes; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

/* A canonical 16-bit mono WAV of one second of a 440 Hz sine at half scale. */
static int WriteTone(const char* name) {
    static unsigned char wav[44 + 2 * TONE_RATE];
    const uint32_t data_bytes = 2 * TONE_RATE;
    FILE* f;
    int i;
    memcpy(wav, "RIFF", 4);
    PutLe(wav + 4, 36 + data_bytes, 4);
    memcpy(wav + 8, "WAVEfmt ", 8);
    PutLe(wav + 16, 16, 4);
    PutLe(wav + 20, 1, 2);             /* PCM */
    PutLe(wav + 22, 1, 2);             /* mono */
    PutLe(wav + 24, TONE_RATE, 4);
    PutLe(wav + 28, 2 * TONE_RATE, 4); /* bytes a second */
    PutLe(wav + 32, 2, 2);             /* bytes a frame */
    PutLe(wav + 34, 16, 2);
    memcpy(wav + 36, "data", 4);
    PutLe(wav + 40, data_bytes, 4);
    for (i = 0; i < TONE_RATE; ++i)
        PutLe(wav + 44 + 2 * i, (uint32_t)(int32_t)(16384.0 * sin(2.0 * 3.14159265358979 * 440.0 * i / TONE_RATE)), 2);
    f = fopen(name, "wb");
    if (!f) return 0;
    i = fwrite(wav, 1, sizeof wav, f) == sizeof wav;
    return fclose(f) == 0 && i;
}

static void PlayTone(void) {
    SoundEntry* tone;
    uint32_t id;
    if (!WriteTone("tone.wav")) {
        prog.core->Log("web check: tone.wav not written\n");
        return;
    }
    tone = prog.core->RegisterSound("tone.wav");
    id = tone ? prog.core->PlaySound(tone, 1.0f, 0.0f) : 0;
    if (id == 0 || id == 0xFFFFFFFFu) {
        prog.core->Log("web check: the tone does not play\n");
        return;
    }
    prog.core->SetSoundLoop(id, 1);
    prog.core->Log("web check: the tone plays\n");
}

static uint8_t Init(void) {
    const char* value = getenv("QUOLA_WEB_CHECK");
    UserFilesInterface* files = (UserFilesInterface*)prog.core->GetInterface("UserFiles", "GetInterface");
    char text[16] = "";
    int runs;
    prog.core->Log("web check: QUOLA_WEB_CHECK=%s\n", value ? value : "(unset)");
    if (!files) {
        prog.core->Log("web check: no UserFiles\n");
        return 0;
    }
    runs = files->ReadUserFile("runs.txt", text, (int32_t)sizeof text - 1) > 0 ? atoi(text) : 0;
    snprintf(text, sizeof text, "%d", runs + 1);
    if (!files->WriteUserFile("runs.txt", text, (int32_t)strlen(text))) {
        prog.core->Log("web check: runs.txt not written\n");
        return 0;
    }
    prog.core->Log("web check: runs=%d\n", runs + 1);
    PlayTone();
    return 1;
}

static void Shutdown(void) { prog.core->Log("web check: shutdown\n"); }

static void Frame(float seconds) {
    ++frames;
    handed_seconds += seconds;
    /* The host hands whole milliseconds: 20 ms is at least 0.0199 s as a float. */
    if (seconds < 0.0199f) ++short_frames;
    if (frames < CHECK_FRAMES) return;
    prog.core->Log("web check: %d frames, %d shorter than the period, %.0f ms in all\n", frames, short_frames,
                   handed_seconds * 1000.0);
    prog.core->Quit();
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FillTestModuleRecord(&prog, "Quola Web Check", Init, Shutdown, Frame, NULL);
    prog.params.frame_period_ms = 20;
    prog.params.audio_channels = 16; /* the first 8 are stereo: a mono tone needs more */
    return &prog;
}
