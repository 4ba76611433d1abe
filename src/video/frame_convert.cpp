// The frame conversion of the software presentation: each row of the 32-bit frame
// buffer into the locked back surface at its pitch, as 32 (copied), 24 (blue, green,
// red bytes) or 16 bits (5-6-5). Scalar rows are the reference; SSE2 and AVX2 rows,
// chosen once from the processor's features, give the same bytes.
#include <cstddef>
#include <cstring>

#include "sys/cpu.h"
#include "video/video_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUOLA_VIDEO_X86 1
#endif

namespace {

using RowFn = void (*)(const uint32_t* src, uint8_t* dst, int32_t width);

uint16_t To565(uint32_t p) {
    return static_cast<uint16_t>(((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu));
}

void Row24Scalar(const uint32_t* src, uint8_t* dst, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        dst[0] = static_cast<uint8_t>(p);
        dst[1] = static_cast<uint8_t>(p >> 8);
        dst[2] = static_cast<uint8_t>(p >> 16);
        dst += 3;
    }
}

void Row16Scalar(const uint32_t* src, uint8_t* dst, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t v = To565(src[x]);
        dst[2 * x] = static_cast<uint8_t>(v);
        dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    }
}

#if QUOLA_VIDEO_X86

// Four pixels to four 5-6-5 values in the low halves of the 32-bit lanes, sign-extended
// so that a signed pack keeps them unchanged.
__m128i Pack565Lanes(__m128i p) {
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    const __m128i v = _mm_or_si128(_mm_or_si128(r, g), b);
    return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
}

void Row16Sse2(const uint32_t* src, uint8_t* dst, int32_t width) {
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i a = Pack565Lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
        const __m128i b = Pack565Lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm_packs_epi32(a, b));
    }
    Row16Scalar(src + x, dst + 2 * x, width - x);
}

__attribute__((target("avx2"))) __m256i Pack565Lanes256(__m256i p) {
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0xF800));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x07E0));
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(p, 3), _mm256_set1_epi32(0x001F));
    const __m256i v = _mm256_or_si256(_mm256_or_si256(r, g), b);
    return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

__attribute__((target("avx2"))) void Row16Avx2(const uint32_t* src, uint8_t* dst, int32_t width) {
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i a = Pack565Lanes256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x)));
        const __m256i b = Pack565Lanes256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x + 8)));
        // The pack works within 128-bit lanes: put the four 64-bit quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * x), packed);
    }
    // The tail runs in legacy SSE code: clear the upper halves first (the compiler
    // leaves them dirty across this call).
    _mm256_zeroupper();
    Row16Sse2(src + x, dst + 2 * x, width - x);
}

// Sixteen pixels (64 bytes) to 48 bytes: each group of four loses its alpha bytes in
// one byte shuffle, and the four 12-byte groups are joined into three stores.
__attribute__((target("avx2"))) void Row24Avx2(const uint32_t* src, uint8_t* dst, int32_t width) {
    const __m128i drop_alpha = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i* in = reinterpret_cast<const __m128i*>(src + x);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(in), drop_alpha);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), drop_alpha);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), drop_alpha);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), drop_alpha);
        __m128i* out = reinterpret_cast<__m128i*>(dst + 3 * x);
        _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    // Only 128-bit steps above, which leave the upper halves clean; cleared all the same,
    // so a later 256-bit step here cannot make the scalar tail and the caller pay for it.
    _mm256_zeroupper();
    Row24Scalar(src + x, dst + 3 * x, width - x);
}

#endif

struct RowConverters {
    RowFn row16 = Row16Scalar;
    RowFn row24 = Row24Scalar;
};

RowConverters ChooseConverters() {
    RowConverters c;
#if QUOLA_VIDEO_X86
    const uint32_t features = SysCpuFeatures();
    if (features & kCpuSse2) c.row16 = Row16Sse2;
    if (features & kCpuAvx2) {
        c.row16 = Row16Avx2;
        c.row24 = Row24Avx2;
    }
#endif
    return c;
}

const RowConverters& Converters() {
    static const RowConverters converters = ChooseConverters();
    return converters;
}

}  // namespace

void ConvertFrame(const uint32_t* pixels, int32_t width, int32_t height, uint8_t* dest, int32_t pitch, int32_t bits) {
    RowFn row = nullptr;
    switch (bits) {
    case 24: row = Converters().row24; break;
    case 16: row = Converters().row16; break;
    case 32: break;
    default: return;  // any other depth: nothing is written
    }
    if (!row && pitch == width * 4 && width > 0 && height > 0) {
        std::memcpy(dest, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);  // rows adjoin
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint8_t* out = dest + static_cast<ptrdiff_t>(y) * pitch;
        if (row) row(src, out, width);
        else std::memcpy(out, src, static_cast<size_t>(width) * 4u);
    }
}
