// The AVX2 row kernels (eight pixels per step; a row's last pixels in one 256-bit or,
// for up to four, one 128-bit step); built with -mavx2 and used only when the
// processor reports AVX2.
#include <immintrin.h>

#include "gfx/span_simd_x86.h"
#include "gfx/span_simd_body.h"

const SpanKernels kAvx2Kernels = Rows<Avx256>::Table("avx2");
