/* A configurable game module for the host's integration tests. At QP_GetInterface it
   reads "module.ini" in the current directory (key value lines) and at shutdown or
   after start-up writes what it saw to "module_out.txt". */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quola/quola.h"
#include "support/test_module.h"

static ProgInterface prog;
static int quit_after_frames = 3;
static int quit_on_file;
static int init_result = 1;
static int frames = 0;
static int events = 0;
static int return_null = 0;
/* Crash on purpose: crash_in_init 1 faults in Init; crash_at_frame N faults in Frame N
   after logging the first piece of a line; abort_in_shutdown 1 calls abort in Shutdown. */
static int crash_in_init = 0;
static int crash_at_frame = 0;
static int abort_in_shutdown = 0;

static void Fault(void) {
    volatile int* nowhere = (volatile int*)(uintptr_t)8;
    *nowhere = 1;
}
static int exit_notes = 0; /* note the module's atexit handler and destructor, and frame 5 */
/* load_images N: Frame N works through "images.txt": "base DIR" sets resource base 0,
   any other line is a bitmap name to load; each result goes to module_out.txt. */
static int load_images = 0;
/* print_lines 1: each Frame prints a line on standard output and a piece on standard error. */
static int print_lines = 0;

static void WriteOut(const char* phase) {
    /* Appending keeps the init line when the shutdown line is added. */
    FILE* f = fopen("module_out.txt", "a");
    if (!f) return;
    /* The name is cut at 40 characters, so printing does not rely on a terminator within them. A
       core version of -1 means that no core pointer is set. */
    fprintf(f, "%s frame_period_ms=%d developer_mode=%d core_version=%d frames=%d events=%d width=%d height=%d bpp=%d windowed=%d name=%.40s\n",
            phase, prog.params.frame_period_ms, prog.params.developer_mode,
            prog.core ? prog.core->version : -1, frames, events, prog.params.width, prog.params.height,
            prog.params.bpp, prog.params.windowed, prog.name);
    fclose(f);
}

static void Note(const char* line) {
    FILE* f = fopen("module_out.txt", "a");
    if (!f) return;
    fprintf(f, "%s\n", line);
    fclose(f);
}

static void NoteExitHandler(void) { Note("atexit handler ran"); }

__attribute__((destructor)) static void NoteDestructor(void) {
    if (exit_notes) Note("destructor ran");
}

static void LoadImages(void) {
    FILE* f = fopen("images.txt", "r");
    char line[256];
    if (!f) return;
    while (fgets(line, sizeof line, f)) {
        char note[300];
        line[strcspn(line, "\r\n")] = 0;
        if (!strncmp(line, "base ", 5)) {
            prog.core->SetResourceBase(0, line + 5);
            continue;
        }
        Bitmap* b = prog.core->LoadBitmap(line);
        snprintf(note, sizeof note, "image %s %dx%d", line, b ? b->width : -1, b ? b->height : -1);
        Note(note);
    }
    fclose(f);
}

static uint8_t Init(void) {
    WriteOut("init");
    prog.core->Log("test module: init\n");
    if (crash_in_init) Fault();
    return (uint8_t)init_result;
}

static void Shutdown(void) {
    WriteOut("shutdown");
    prog.core->Log("test module: shutdown\n");
    if (abort_in_shutdown) abort();
}

static void Frame(float seconds) {
    (void)seconds;
    ++frames;
    if (print_lines) {
        printf("test module: printed in frame %d\n", frames);
        fprintf(stderr, "test module: a piece on stderr in frame %d ", frames);
    }
    if (crash_at_frame && frames == crash_at_frame) {
        prog.core->Log("test module: a line in pieces ");
        Fault();
    }
    if (load_images && frames == load_images) LoadImages();
    if (exit_notes && frames == 5) Note("frame 5");
    if (frames >= quit_after_frames) prog.core->Quit();
    if (quit_on_file && frames % 10 == 0) { /* a file "quit" in the folder ends the run */
        FILE* f = fopen("quit", "rb");
        if (f) {
            fclose(f);
            prog.core->Quit();
        }
    }
}

static int32_t Event(ProgEvent e) {
    (void)e;
    ++events;
    return 1;
}

static void ReadSettings(void) {
    FILE* f = fopen("module.ini", "r");
    char key[64];
    int value;
    if (!f) return;
    while (fscanf(f, "%63s %d", key, &value) == 2) {
        if (!strcmp(key, "frame_period_ms")) prog.params.frame_period_ms = value;
        else if (!strcmp(key, "quit_after_frames")) quit_after_frames = value;
        else if (!strcmp(key, "quit_on_file")) quit_on_file = value;
        else if (!strcmp(key, "init_result")) init_result = value;
        else if (!strcmp(key, "return_null")) return_null = value;
        else if (!strcmp(key, "crash_in_init")) crash_in_init = value;
        else if (!strcmp(key, "crash_at_frame")) crash_at_frame = value;
        else if (!strcmp(key, "abort_in_shutdown")) abort_in_shutdown = value;
        else if (!strcmp(key, "exit_notes")) exit_notes = value;
        else if (!strcmp(key, "load_images")) load_images = value;
        else if (!strcmp(key, "print_lines")) print_lines = value;
        else if (!strcmp(key, "single_instance")) prog.params.single_instance = (uint8_t)value;
        else if (!strcmp(key, "width")) prog.params.width = value;
        else if (!strcmp(key, "height")) prog.params.height = value;
        else if (!strcmp(key, "windowed")) prog.params.windowed = (uint8_t)value;
        else if (!strcmp(key, "audio_rate")) prog.params.audio_rate = value;
        else if (!strcmp(key, "audio_channels")) prog.params.audio_channels = value;
        else if (!strcmp(key, "use_3d")) prog.params.use_3d = (uint8_t)value;
        else if (!strcmp(key, "unterminated_name")) { if (value) memset(prog.name, 'Q', sizeof prog.name); }
    }
    fclose(f);
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    FillTestModuleRecord(&prog, "Quola Test Module", Init, Shutdown, Frame, Event);
    prog.version = 1.25f;
    prog.params.width = 320;
    prog.params.height = 240;
    prog.params.audio_channels = 16;
    ReadSettings();
    if (exit_notes) atexit(NoteExitHandler);
    return return_null ? NULL : &prog;
}
