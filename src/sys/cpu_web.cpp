// The processor query in a browser page: WebAssembly has none of the x86 vector sets, so
// the scalar span kernels run. It reports the MMX bit all the same: on the desktop that
// bit is what turns the additive and blending span routines on (a processor without MMX
// gets the alpha test in their place), and every WebAssembly engine runs them at full
// speed on the scalar kernels, which draw exactly what the vector kernels draw.
#include "sys/cpu.h"

// Deliberate: docs/deliberate-behaviours.md#web-blends-without-mmx
uint32_t SysCpuFeatures() { return kCpuMmx; }
