// The x86 kernel sets where the processor is not an x86 (WebAssembly in a browser):
// SysCpuFeatures reports no SSE2, AVX2 or AVX-512 there, so SelectSpanKernels never
// picks these; they are the scalar set under the x86 names, so nothing else changes.
#include "gfx/span.h"

const SpanKernels kSse2Kernels = kScalarKernels;
const SpanKernels kAvx2Kernels = kScalarKernels;
const SpanKernels kAvx512Kernels = kScalarKernels;
