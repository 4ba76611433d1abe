/* A library that looks like a game module but exports no QP_GetInterface. */
#include <quola/export.h>
QUOLA_EXPORT int NotTheEntryPoint(void) { return 42; }
