// A tiny shared library for the dynamic-library tests: one exported function.
#include <quola/export.h>
extern "C" QUOLA_EXPORT int SysTestModuleAnswer() { return 42; }
