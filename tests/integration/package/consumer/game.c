/* A game module built against the installed SDK. */
#include <string.h>
#include <quola/quola.h>

static ProgInterface prog;
static uint8_t Init(void) { return 1; }
static void Shutdown(void) {}
static void Frame(float seconds) { (void)seconds; prog.core->Quit(); }

QUOLA_EXPORT ProgInterface* QP_GetInterface(void) {
    memset(&prog, 0, sizeof prog);
    prog.Init = Init;
    prog.Shutdown = Shutdown;
    prog.Frame = Frame;
    return &prog;
}
