// The SSE2 row kernels (four pixels per step, a row's last one to three pixels loaded
// and stored in pieces), the baseline of every x86-64 processor.
#include <emmintrin.h>

#include "gfx/span_simd_x86.h"
#include "gfx/span_simd_body.h"

const SpanKernels kSse2Kernels = Rows<Sse128>::Table("sse2");
