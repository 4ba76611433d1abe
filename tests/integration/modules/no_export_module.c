/* A library that looks like a game module but exports no QP_GetInterface. */
__attribute__((visibility("default"))) int NotTheEntryPoint(void) { return 42; }
