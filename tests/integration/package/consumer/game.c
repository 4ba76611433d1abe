/* A game module built against the installed SDK with the package's helpers: its
   colour comes from colour.txt in the pak that quola_add_pak builds from data the build
   makes, Space swaps red and blue, and quola_add_golden_test checks two of its frames.
   Every start is counted in "starts.txt" of its per-user folder (UserFiles) and drawn
   as a row of dots (one per start, at most eight) in the colour that "settings.txt"
   beside the pak gives ("bar R G B"; grey without it), so a golden run that saw
   another run's saves would differ. CONSUMER_QUIT_AFTER=N makes it quit after N frames,
   and it asks for the Gamepad table: the bundle test's player, with the kit's
   interfaces from the installed headers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <quola/quola.h>

static ProgInterface prog;
static int red = 255, green = 0, blue = 255; /* magenta: the pak was not read */
static int bar_red = 128, bar_green = 128, bar_blue = 128;
static int starts;

/* One more start in starts.txt, replaced atomically. */
static void CountStart(void) {
    UserFilesInterface* files = (UserFilesInterface*)prog.core->GetInterface("UserFiles", "GetInterface");
    GamepadInterface* pads = (GamepadInterface*)prog.core->GetInterface("Gamepad", "GetInterface");
    char text[16] = {0};
    if (!files || !pads) {
        prog.core->Log("consumer: the kit's interfaces are missing\n");
        return;
    }
    if (files->ReadUserFile("starts.txt", text, (int32_t)sizeof text - 1) > 0) starts = atoi(text);
    ++starts;
    snprintf(text, sizeof text, "%d", starts);
    if (files->WriteUserFile("starts.txt", text, (int32_t)strlen(text)))
        prog.core->Log("consumer: start %d, %d game controllers\n", starts, (int)pads->GetGamepadCount());
}

/* A small text file, found through the resource base, into text (zero-terminated). */
static int ReadGameFile(const char* name, char* text, int32_t capacity) {
    int32_t size = 0;
    FILE* f = prog.core->OpenFile(name, "rb", &size);
    memset(text, 0, (size_t)capacity);
    if (!f) return 0;
    if (size > 0 && size < capacity) prog.core->ReadBlock(text, size, f);
    prog.core->CloseFile(f);
    return size > 0 && size < capacity;
}

static uint8_t Init(void) {
    char text[64];
    CountStart();
    /* settings.txt lies beside the pak, in the game folder itself. */
    if (ReadGameFile("settings.txt", text, (int32_t)sizeof text) &&
        sscanf(text, "bar %d %d %d", &bar_red, &bar_green, &bar_blue) == 3)
        prog.core->Log("consumer: settings.txt gives the bar %d %d %d\n", bar_red, bar_green, bar_blue);
    prog.core->SetResourceBase(0, "data");
    if (ReadGameFile("colour.txt", text, (int32_t)sizeof text)) sscanf(text, "%d %d %d", &red, &green, &blue);
    return 1;
}

static void Shutdown(void) {}

static int frames;

static void Frame(float seconds) {
    const char* quit_after = getenv("CONSUMER_QUIT_AFTER");
    (void)seconds;
    if (quit_after && ++frames >= atoi(quit_after)) prog.core->Quit();
    if (prog.core->ReadKey(0x20) & 1) {
        const int t = red;
        red = blue;
        blue = t;
    }
    prog.core->SetColor(0.0f, 0.0f, 0.0f);
    prog.core->FillRect(0, 0, 32, 24);
    prog.core->SetColor(red / 255.0f, green / 255.0f, blue / 255.0f);
    prog.core->FillRect(4, 4, 16, 8);
    prog.core->SetColor(bar_red / 255.0f, bar_green / 255.0f, bar_blue / 255.0f);
    for (int i = 0; i < starts && i < 8; ++i) prog.core->FillRect(2 + 3 * i, 18, 2, 2);
}

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    snprintf(prog.name, sizeof prog.name, "%s", "Package Consumer");
    prog.params.width = 32;
    prog.params.height = 24;
    prog.params.bpp = 32;
    prog.params.windowed = 1;
    prog.params.audio_rate = 44100;
    prog.params.audio_channels = 8;
    prog.params.frame_period_ms = 16;
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    return &prog;
}
