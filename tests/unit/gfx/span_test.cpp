// The span routines' arithmetic, the span table per processor column, clipping,
// FillRect per mode pair, SetColor / SetAlpha, DrawLine and the blend-mode checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <array>
#include <limits>

#include "base/cache_area.h"
#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"
#include "sys/cpu.h"
#include "gfx_test_support.h"
#include "../../support/vector_state.h"

namespace {

using gfxtest::MakeBitmap;

// Holds the SSE2 bit as well as the MMX bit. Tests that want the scalar kernels pass kCpuMmx
// alone.
constexpr uint32_t kMmx = kCpuMmx | kCpuSse2;

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// Compares the formatted strings, so a failure prints words such as 0x407E7E7E, in which the
// channels can be read, instead of decimal numbers.
#define EXPECT_PIXEL(expected, actual) EXPECT_EQ(Hex(expected), Hex(actual))

class GfxSpan : public ::testing::Test {
protected:
    void SetUp() override { gfxtest::ResetAll(kMmx); }
};

// One draw of a uniform source over a uniform target. mode and sub go to SetBlendMode, alpha to
// SetAlpha and the two flags onto the source bitmap; the three words have alpha in the top byte.
struct SpanCase {
    const char* what;
    int mode, sub;
    float alpha;
    uint8_t has_alpha, mask_alpha;
    uint32_t src, dst, expected;
};

// Worked numbers: 255 over 0 at alpha 0.5 gives 126; opaque alpha pixels weigh 254;
// adds saturate; the alpha test takes alpha > 128 only.
const SpanCase kSpanCases[] = {
    {"copy takes the whole word", 1, 0, 0.0f, 1, 0, 0x11223344, 0xAABBCCDD, 0x11223344},
    {"blend a=127 of 255 over 0, alpha kept", 2, 4, 0.5f, 0, 0, 0xFFFFFFFF, 0x40000000, 0x407E7E7E},
    {"blend global 1 without alpha copies", 2, 4, 1.0f, 0, 0, 0x00102030, 0xFFFFFFFF, 0x00102030},
    {"blend opaque pixel weighs 254", 2, 4, 1.0f, 1, 0, 0xFFFFFFFF, 0x00000000, 0x00FDFDFD},
    {"blend mask bitmap copies alpha != 0", 2, 4, 1.0f, 1, 1, 0x01ABCDEF, 0x00000000, 0x01ABCDEF},
    {"blend mask bitmap skips alpha 0", 2, 4, 1.0f, 1, 1, 0x00ABCDEF, 0x12345678, 0x12345678},
    {"blend half alpha pixel at global .5", 2, 4, 0.5f, 1, 0, 0x80C86432, 0xFF000000, 0xFF31180C},
    {"blend at global 0 draws nothing", 2, 4, 0.0f, 0, 0, 0xFFFFFFFF, 0x01020304, 0x01020304},
    {"add saturates every byte", 1, 1, 0.0f, 0, 0, 0xC8C864FF, 0x64C80001, 0xFFFF64FF},
    {"add-alpha global 1 no alpha is add", 2, 1, 1.0f, 0, 0, 0x10C80000, 0x20640000, 0x30FF0000},
    {"add-alpha 200 + 100 saturates", 2, 1, 1.0f, 0, 0, 0x00C8C8C8, 0x00646464, 0x00FFFFFF},
    {"add-alpha weighted, alpha kept", 2, 1, 0.5f, 1, 0, 0xFF808080, 0x11101010, 0x114F4F4F},
    {"add-alpha at global 0 nothing", 2, 1, 0.0f, 1, 0, 0xFFFFFFFF, 0x00000000, 0x00000000},
};

TEST_F(GfxSpan, RoutineArithmetic) {
    for (const SpanCase& c : kSpanCases) {
        SCOPED_TRACE(c.what);
        for (uint32_t features : {uint32_t{kMmx}, uint32_t{kCpuMmx}}) {  // SIMD and scalar kernels
            InitSpanTableWithFeatures(features);
            // The target is one pixel wider than the source, which is drawn at x = 1, so pixel 0
            // shows a write that starts too early. Three pixels are also fewer than one SSE2
            // vector of four.
            Bitmap* target = MakeBitmap("target", 4, 1, c.dst, true);
            Bitmap* src = MakeBitmap("src", 3, 1, c.src);
            src->has_alpha = c.has_alpha;
            src->mask_alpha = c.mask_alpha;
            ASSERT_TRUE(SetBlendMode(c.mode, c.sub));
            // In the half alpha row the weight is 128 * 127 / 256 = 63, and 200 * 63 / 256 = 49
            // gives the expected 0x31 in red.
            SetAlpha(c.alpha);
            DrawBitmap(src, 1, 0);
            EXPECT_PIXEL(c.dst, target->pixels[0]);
            for (int i = 1; i < 4; ++i) EXPECT_PIXEL(c.expected, target->pixels[i]);
            // Both names are used again in the next round, so the bitmaps are released here.
            ReleaseBitmap(src);
            ReleaseBitmap(target);
        }
    }
}

// With no feature bits, the three blending pairs share one routine that copies a pixel or skips
// it, judged by its alpha alone.
TEST_F(GfxSpan, NoMmxColumnIsAlphaTestForAllBlendModes) {
    InitSpanTableWithFeatures(0);
    Bitmap* target = MakeBitmap("target", 3, 1, 0x11111111, true);
    Bitmap* src = MakeBitmap("src", 3, 1, 0);
    src->has_alpha = 1;
    src->pixels[0] = 0x80FFFFFF;  // 128: not taken
    src->pixels[1] = 0x81203040;  // 129: copied unblended
    src->pixels[2] = 0xFF010203;
    for (auto [mode, sub] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{2, 4}}) {
        // The previous pair has written pixels 1 and 2, so the target is refilled; otherwise a
        // pair that drew nothing would still pass.
        for (int i = 0; i < 3; ++i) target->pixels[i] = 0x11111111;
        ASSERT_TRUE(SetBlendMode(mode, sub));
        // The half alpha must leave no trace: the copied pixels are expected with their full
        // source values.
        SetAlpha(0.5f);
        DrawBitmap(src, 0, 0);
        EXPECT_PIXEL(0x11111111, target->pixels[0]);
        EXPECT_PIXEL(0x81203040, target->pixels[1]);
        EXPECT_PIXEL(0xFF010203, target->pixels[2]);
    }
    // Compares the table entries themselves, then refills the table with kMmx to show that the
    // sharing belongs to the featureless column and is not a property of the two pairs.
    EXPECT_EQ(gfx.span_table[2][4], gfx.span_table[1][1]);
    InitSpanTableWithFeatures(kMmx);
    EXPECT_NE(gfx.span_table[2][4], gfx.span_table[1][1]);
}

TEST_F(GfxSpan, BlackBoxFillsBlackAndKeepsTheDrawColour) {
    Bitmap* target = MakeBitmap("target", 4, 4, 0xFFFFFFFF, true);
    // The source colour must not turn up in the target: under pair (0, 0) only the rectangle of
    // the bitmap matters.
    Bitmap* src = MakeBitmap("src", 2, 2, 0x12345678);
    SetAlpha(1.0f);
    SetColor(1.0f, 0.5f, 0.0f);
    // Saved because a box drawn through the fill path could leave black behind as the draw colour.
    const uint32_t color = gfx.draw_color;
    ASSERT_TRUE(SetBlendMode(0, 0));
    DrawBitmap(src, 1, 1);
    // Index 5 is pixel (1, 1) of the 4-wide target, the first one the box covers.
    EXPECT_PIXEL(0xFF000000, target->pixels[5]);
    EXPECT_PIXEL(0xFFFFFFFF, target->pixels[0]);
    EXPECT_EQ(color, gfx.draw_color);
    // 0.5 * 255 = 127.5 is cut to 127.
    EXPECT_EQ(127, gfx.color_green);
    ASSERT_TRUE(SetBlendMode(0, 1));
    // Pair (0, 1) is valid but draws nothing. The pixel is set to 0 first, because the earlier box
    // left 0xFF000000 there and a second box would go unnoticed.
    target->pixels[5] = 0;
    DrawBitmap(src, 1, 1);
    EXPECT_PIXEL(0, target->pixels[5]);
}

// Every SIMD kernel against the scalar reference: random pixels and alphas, odd
// widths, rows starting at every alignment, two rows with different strides, both
// alpha flags.
TEST_F(GfxSpan, SimdKernelsMatchScalarReference) {
    const uint32_t available = SysCpuFeatures();
    // SSE2 is run without asking, while the wider sets are added only when the processor reports
    // them; running them elsewhere would stop on an illegal instruction.
    std::vector<const SpanKernels*> sets = {&kSse2Kernels};
    if (available & kCpuAvx2) sets.push_back(&kAvx2Kernels);
    if (available & kCpuAvx512) sets.push_back(&kAvx512Kernels);
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        // A xorshift generator: the fixed seed makes a failure repeatable, and it must not be
        // zero, since zero would produce only zeros.
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<uint32_t>(seed);
    };
    const int32_t widths[] = {1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 33, 63, 64, 65, 100, 257};
    // The ends of the alpha range and the values around the alpha test's limit of 128.
    const uint32_t special[] = {0, 1, 127, 128, 129, 254, 255};
    // The largest reach is offset 7 plus a destination stride of 262 plus 257 pixels, 526 in all,
    // so 616 entries leave room behind the last row.
    std::vector<uint32_t> src(2 * 300 + 16), dst(2 * 300 + 16), ref(2 * 300 + 16);
    const SpanKernels& k0 = kScalarKernels;
    for (const SpanKernels* k : sets) {
        SCOPED_TRACE(k->name);
        long differences = 0;
        for (int round = 0; round < 60; ++round) {
            for (int32_t n : widths) {
                // Eight pixels are 32 bytes, so the rounds go through the pixel positions within
                // an AVX2 vector.
                const int32_t offset = round % 8;  // unaligned starts
                for (auto& p : src) {
                    p = next();
                    // Every third round draws its alphas from the special values. The next line
                    // overrides that in rounds 1, 6, 11 and so on with only 0 or 255, in random
                    // order, which mixes both within a vector.
                    if (round % 3 == 0) p = (p & 0x00FFFFFF) | (special[next() % 7] << 24);
                    if (round % 5 == 1) p = (p & 0x00FFFFFF) | ((next() & 1) ? 0xFF000000u : 0);
                }
                if (round % 4 == 2) {
                    // A sprite's rows: runs of one alpha (transparent, opaque, a soft edge
                    // value) long enough to fill whole vectors, where the kernels take shortcuts.
                    for (size_t i = 0; i < src.size();) {
                        const uint32_t alpha = special[next() % 7];
                        // Runs are 0 to 39 pixels long. A run of 0 leaves i where it is, and the
                        // loop simply draws again.
                        for (size_t run = next() % 40; run > 0 && i < src.size(); --run, ++i)
                            src[i] = (src[i] & 0x00FFFFFF) | alpha << 24;
                    }
                }
                for (auto& p : dst) p = next();
                // The first seven rounds take the special values as global alpha in turn, so 0 and
                // 255 are certain to be met; later rounds use random bytes.
                const uint32_t a = (round < 7) ? special[round] : (next() & 0xFF);
                const uint32_t color = next();
                // Runs the reference and the tested kernel on separate copies of the same
                // destination. The whole buffer is compared, so a write before the row, into the
                // gap between rows or past the end counts as a difference.
                auto check = [&](auto run_ref, auto run) {
                    ref = dst;
                    std::vector<uint32_t> out = dst;
                    run_ref(src.data() + offset, ref.data() + offset);
                    run(src.data() + offset, out.data() + offset);
                    // Differences are summed and checked once per kernel set, because a broken
                    // kernel would otherwise report thousands of pixels.
                    for (size_t i = 0; i < out.size(); ++i) differences += out[i] != ref[i];
                };
                // Strides of n + 3 and n + 5 differ from each other and from the width, so a
                // kernel that mixes them up or takes the rows as contiguous fails on the second
                // row.
                check([&](auto s, auto d) { k0.add(s, n + 3, d, n + 5, n, 2); }, [&](auto s, auto d) { k->add(s, n + 3, d, n + 5, n, 2); });
                check([&](auto s, auto d) { k0.copy_opaque(s, n + 3, d, n + 5, n, 2); },
                      [&](auto s, auto d) { k->copy_opaque(s, n + 3, d, n + 5, n, 2); });
                check([&](auto s, auto d) { k0.copy_over_128(s, n + 3, d, n + 5, n, 2); },
                      [&](auto s, auto d) { k->copy_over_128(s, n + 3, d, n + 5, n, 2); });
                check([&](auto s, auto d) { k0.blend_const(s, n + 3, d, n + 5, n, 2, a); },
                      [&](auto s, auto d) { k->blend_const(s, n + 3, d, n + 5, n, 2, a); });
                check([&](auto s, auto d) { k0.blend_alpha(s, n + 3, d, n + 5, n, 2, a); },
                      [&](auto s, auto d) { k->blend_alpha(s, n + 3, d, n + 5, n, 2, a); });
                check([&](auto s, auto d) { k0.add_const(s, n + 3, d, n + 5, n, 2, a); },
                      [&](auto s, auto d) { k->add_const(s, n + 3, d, n + 5, n, 2, a); });
                check([&](auto s, auto d) { k0.add_alpha(s, n + 3, d, n + 5, n, 2, a); },
                      [&](auto s, auto d) { k->add_alpha(s, n + 3, d, n + 5, n, 2, a); });
                // The fills have no source, so the lambdas leave that parameter unnamed and need
                // only the destination stride.
                check([&](auto, auto d) { k0.fill(d, n + 5, n, 2, color); }, [&](auto, auto d) { k->fill(d, n + 5, n, 2, color); });
                check([&](auto, auto d) { k0.fill_blend(d, n + 5, n, 2, color, a); },
                      [&](auto, auto d) { k->fill_blend(d, n + 5, n, 2, color, a); });
                check([&](auto, auto d) { k0.fill_add(d, n + 5, n, 2, color); },
                      [&](auto, auto d) { k->fill_add(d, n + 5, n, 2, color); });
            }
        }
        EXPECT_EQ(0, differences);
    }
}

// Short rows (glyph-sized) of every width up to two AVX-512 vectors and every height up
// to five, at shifting alignments: each row's end goes through the narrow, masked and
// counted steps of every kernel set.
// Every source alpha over every pair of colour bytes, at global alpha 1 (weights 0..254,
// opaque pixels 254 on the whole-byte shortcut) and 0.5: Blend's and AddAlpha's per-pixel
// arithmetic, whose byte results wrap inside the kernels, and their shortcuts give the
// formula's bytes for each of them. A row holds one alpha, so whole vectors take the
// shortcuts (alpha 0 and 255) where a kernel has them.
TEST_F(GfxSpan, AlphaKernelsMatchScalarForEveryAlphaAndBytePair) {
    const uint32_t available = SysCpuFeatures();
    std::vector<const SpanKernels*> sets = {&kSse2Kernels};
    if (available & kCpuAvx2) sets.push_back(&kAvx2Kernels);
    if (available & kCpuAvx512) sets.push_back(&kAvx512Kernels);
    // One row per source byte and one column per destination byte, 65536 pixels, so a single call
    // covers all the pairs.
    std::vector<uint32_t> src(256 * 256), dst(256 * 256), ref, out;
    // Red and green hold dv and blue holds 255 - dv, while the source varies sv in the same way.
    // Each colour channel thus meets all 65536 pairs, but in a different order, and a kernel that
    // swaps channels cannot pass by chance. The destination alpha varies as well, so its handling
    // is compared too.
    for (uint32_t dv = 0; dv < 256; ++dv)
        for (uint32_t sv = 0; sv < 256; ++sv)
            dst[sv * 256 + dv] = (dv ^ 0x33) << 24 | dv << 16 | dv << 8 | (255 - dv);
    // These bytes go straight to the kernels, without SetAlpha in between.
    for (const uint32_t global : {255u, 128u}) {
        for (uint32_t alpha = 0; alpha < 256; ++alpha) {
            for (uint32_t sv = 0; sv < 256; ++sv)
                for (uint32_t dv = 0; dv < 256; ++dv)
                    src[sv * 256 + dv] = alpha << 24 | sv << 16 | (255 - sv) << 8 | (sv ^ 0x5A);
            for (int add = 0; add < 2; ++add) {
                // A pointer to the member lets one loop body serve both kernels, which take the
                // same arguments.
                auto kernel = add ? &SpanKernels::add_alpha : &SpanKernels::blend_alpha;
                // The scalar result is computed once per alpha and kernel, then reused for each
                // SIMD set.
                ref = dst;
                (kScalarKernels.*kernel)(src.data(), 256, ref.data(), 256, 256, 256, global);
                for (const SpanKernels* k : sets) {
                    out = dst;
                    ((*k).*kernel)(src.data(), 256, out.data(), 256, 256, 256, global);
                    long differences = 0;
                    for (size_t i = 0; i < out.size(); ++i) differences += out[i] != ref[i];
                    // Checked per alpha, so a failure names the exact alpha and global value. The
                    // loops go on after it, which shows whether one alpha or a whole range is
                    // wrong.
                    EXPECT_EQ(differences, 0) << k->name << (add ? " add_alpha" : " blend_alpha") << " alpha "
                                              << alpha << " global " << global;
                }
            }
        }
    }
}

TEST_F(GfxSpan, SimdKernelsMatchScalarOnShortRows) {
    const uint32_t available = SysCpuFeatures();
    std::vector<const SpanKernels*> sets = {&kSse2Kernels};
    if (available & kCpuAvx2) sets.push_back(&kAvx2Kernels);
    if (available & kCpuAvx512) sets.push_back(&kAvx512Kernels);
    // The 32-bit form of the xorshift generator; its seed has to be nonzero too.
    uint32_t seed = 0x2545F491u;
    auto next = [&]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    // Both strides exceed the widest row of 33, and being odd they shift the alignment from row to
    // row. With an offset of up to 7, the last destination pixel has index 7 + 4 * 41 + 32 = 203,
    // inside the 213 entries.
    constexpr int32_t kSrcStride = 37, kDstStride = 41;
    std::vector<uint32_t> src(kSrcStride * 5 + 8), dst(kDstStride * 5 + 8);
    using Call = void (*)(const SpanKernels&, const uint32_t*, uint32_t*, int32_t, int32_t, uint32_t, uint32_t);
    // Wraps the kernels in one signature so that a single loop can run them. The lambdas capture
    // nothing and so convert to plain function pointers; a parameter a kernel has no use for stays
    // unnamed. A new kernel is covered once it has an entry here.
    const Call calls[] = {
        [](const SpanKernels& k, const uint32_t* s, uint32_t* d, int32_t n, int32_t rows, uint32_t, uint32_t) {
            k.add(s, kSrcStride, d, kDstStride, n, rows);
        },
        [](const SpanKernels& k, const uint32_t* s, uint32_t* d, int32_t n, int32_t rows, uint32_t, uint32_t) {
            k.copy_opaque(s, kSrcStride, d, kDstStride, n, rows);
        },
        [](const SpanKernels& k, const uint32_t* s, uint32_t* d, int32_t n, int32_t rows, uint32_t, uint32_t) {
            k.copy_over_128(s, kSrcStride, d, kDstStride, n, rows);
        },
        [](const SpanKernels& k, const uint32_t* s, uint32_t* d, int32_t n, int32_t rows, uint32_t a, uint32_t) {
            k.blend_const(s, kSrcStride, d, kDstStride, n, rows, a);
        },
        [](const SpanKernels& k, const uint32_t* s, uint32_t* d, int32_t n, int32_t rows, uint32_t a, uint32_t) {
            k.blend_alpha(s, kSrcStride, d, kDstStride, n, rows, a);
        },
        [](const SpanKernels& k, const uint32_t* s, uint32_t* d, int32_t n, int32_t rows, uint32_t a, uint32_t) {
            k.add_const(s, kSrcStride, d, kDstStride, n, rows, a);
        },
        [](const SpanKernels& k, const uint32_t* s, uint32_t* d, int32_t n, int32_t rows, uint32_t a, uint32_t) {
            k.add_alpha(s, kSrcStride, d, kDstStride, n, rows, a);
        },
        [](const SpanKernels& k, const uint32_t*, uint32_t* d, int32_t n, int32_t rows, uint32_t, uint32_t c) {
            k.fill(d, kDstStride, n, rows, c);
        },
        [](const SpanKernels& k, const uint32_t*, uint32_t* d, int32_t n, int32_t rows, uint32_t a, uint32_t c) {
            k.fill_blend(d, kDstStride, n, rows, c, a);
        },
        [](const SpanKernels& k, const uint32_t*, uint32_t* d, int32_t n, int32_t rows, uint32_t, uint32_t c) {
            k.fill_add(d, kDstStride, n, rows, c);
        },
    };
    for (const SpanKernels* k : sets) {
        SCOPED_TRACE(k->name);
        long differences = 0;
        for (int32_t n = 1; n <= 33; ++n) {
            for (int32_t rows = 1; rows <= 5; ++rows) {
                // Moves the start with both width and height: for n = 1 the offsets run 6, 7, 0,
                // 1, 2.
                const int32_t offset = (n * 5 + rows) % 8;
                for (const Call call : calls) {
                    for (auto& p : src) {
                        p = next();
                        // About a third of the pixels become fully transparent or opaque, so the
                        // kernels' special cases occur next to ordinary alphas.
                        if (next() % 3 == 0) p = (p & 0x00FFFFFFu) | ((next() & 1) ? 0xFF000000u : 0u);
                    }
                    for (auto& p : dst) p = next();
                    // Widths divisible by 4 use the full global alpha, so that value is tested at
                    // 8 of the 33 widths and not left to chance.
                    const uint32_t a = (n % 4 == 0) ? 255u : (next() & 0xFFu), color = next();
                    // Copied anew for each call, because a kernel changes its destination. As
                    // before, the gaps between rows take part in the comparison.
                    std::vector<uint32_t> ref = dst, out = dst;
                    call(kScalarKernels, src.data() + offset, ref.data() + offset, n, rows, a, color);
                    call(*k, src.data() + offset, out.data() + offset, n, rows, a, color);
                    for (size_t i = 0; i < out.size(); ++i) differences += out[i] != ref[i];
                }
            }
        }
        EXPECT_EQ(0, differences);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Every AVX kernel returns with the upper vector state clean, whatever path its row
// length takes (vectors only, a tail only, both), so legacy SSE code after it is not slowed.
TEST_F(GfxSpan, AvxKernelsLeaveNoUpperVectorState) {
    // Without a report of the vector state the final check would prove nothing, so the test is
    // skipped and does not pass silently.
    if (!vector_state::CanTell()) GTEST_SKIP() << "the processor does not report its vector state";
    const uint32_t available = SysCpuFeatures();
    // Only AVX sets are listed, since SSE2 code does not touch the upper halves. On a processor
    // with neither set the loop below has nothing to run.
    std::vector<const SpanKernels*> sets;
    if (available & kCpuAvx2) sets.push_back(&kAvx2Kernels);
    if (available & kCpuAvx512) sets.push_back(&kAvx512Kernels);
    // Three rows at a stride of 64, which the widest run fills exactly. The contents hardly matter
    // here, so dst is not restored between runs.
    std::vector<uint32_t> src(64 * 3, 0x80C06040u), dst(64 * 3, 0xFF102030u);
    for (const SpanKernels* k : sets) {
        // With 8-pixel vectors, 1 and 3 are a tail only, 8, 16 and 64 are whole vectors, and 13
        // and 29 are both. With 16-pixel vectors, 8 and 13 become tails as well.
        for (int32_t n : {1, 3, 8, 13, 16, 29, 64}) {
            struct Named {
                const char* what;
                void (*run)(const SpanKernels&, const uint32_t*, uint32_t*, int32_t);
            };
            const Named runs[] = {
                {"copy", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.copy(s, 64, d, 64, w, 3); }},
                {"add", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.add(s, 64, d, 64, w, 3); }},
                {"copy_opaque", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.copy_opaque(s, 64, d, 64, w, 3); }},
                {"copy_over_128", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.copy_over_128(s, 64, d, 64, w, 3); }},
                {"blend_const", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.blend_const(s, 64, d, 64, w, 3, 100); }},
                {"blend_alpha", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.blend_alpha(s, 64, d, 64, w, 3, 255); }},
                {"add_const", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.add_const(s, 64, d, 64, w, 3, 100); }},
                {"add_alpha", [](const SpanKernels& q, const uint32_t* s, uint32_t* d, int32_t w) { q.add_alpha(s, 64, d, 64, w, 3, 255); }},
                {"fill", [](const SpanKernels& q, const uint32_t*, uint32_t* d, int32_t w) { q.fill(d, 64, w, 3, 0x11223344u); }},
                {"fill_blend", [](const SpanKernels& q, const uint32_t*, uint32_t* d, int32_t w) { q.fill_blend(d, 64, w, 3, 0x11223344u, 90); }},
                {"fill_add", [](const SpanKernels& q, const uint32_t*, uint32_t* d, int32_t w) { q.fill_add(d, 64, w, 3, 0x01010101u); }},
            };
            for (const Named& r : runs) {
                // Cleaned before each run, so a dirty state found afterwards comes from this
                // kernel and not from an earlier one.
                vector_state::Clean();
                r.run(*k, src.data(), dst.data(), n);
                EXPECT_FALSE(vector_state::UpperDirty()) << k->name << " " << r.what << " width " << n;
            }
        }
    }
}
#endif

// Whole draws through every routine with SIMD and scalar kernels give the same target.
TEST_F(GfxSpan, SimdDrawsMatchScalarDraws) {
    const uint32_t best = SysCpuFeatures();
    uint32_t seed = 12345;
    // A linear congruential generator. Its sequence depends only on the seed, so both passes and
    // repeated runs see the same source.
    auto next = [&]() { return seed = seed * 1664525u + 1013904223u; };
    Bitmap* src = MakeBitmap("src", 37, 23, 0);
    for (int i = 0; i < 37 * 23; ++i) src->pixels[i] = next();
    const std::pair<int, int> modes[] = {{1, 0}, {1, 1}, {2, 1}, {2, 4}};
    for (auto [mode, sub] : modes) {
        for (float alpha : {0.3f, 0.5f, 1.0f}) {
            // 0 is a bitmap without alpha, 1 one with alpha, 2 one with alpha that is also marked
            // as a mask.
            for (uint8_t flags = 0; flags < 3; ++flags) {
                src->has_alpha = flags > 0;
                src->mask_alpha = flags == 2;
                std::vector<uint32_t> results[2];
                for (int pass = 0; pass < 2; ++pass) {
                    // Pass 0 uses the scalar kernels, pass 1 the best this processor has. The
                    // table is refilled before SetBlendMode, which picks the routine for the
                    // draws.
                    InitSpanTableWithFeatures(pass == 0 ? kCpuMmx : best);
                    Bitmap* t = MakeBitmap("t", 50, 40, 0x80402010, true);
                    SetBlendMode(mode, sub);
                    SetAlpha(alpha);
                    // Five columns fall off the left edge. The region draw that follows is 33 x 19
                    // pixels and loses three columns on the right, 20 + 33 being 53 against a
                    // width of 50, so clipped starts and ends both reach the kernels.
                    DrawBitmap(src, -5, 3);
                    DrawBitmapRegion(src, 20, 20, 3, 2, 36, 21);
                    // Set after SetAlpha, so the colour carries this round's alpha into FillRect.
                    SetColor(0.7f, 0.2f, 0.9f);
                    FillRect(3, 3, 41, 7);
                    results[pass].assign(t->pixels, t->pixels + 50 * 40);
                    // Released so that the next pass can create its target under the same name.
                    ReleaseBitmap(t);
                }
                EXPECT_EQ(results[0], results[1]) << mode << "," << sub << " alpha " << alpha << " flags "
                                                  << int(flags);
            }
        }
    }
}

// A bitmap drawn into itself (it is the render target and the rectangles overlap) walks
// each row left to right with the source in step, at every SIMD level as in scalar:
// copying a row one pixel to the right repeats its first pixel along the row.
TEST_F(GfxSpan, SelfDrawKeepsPixelOrderAtEveryLevel) {
    const uint32_t best = SysCpuFeatures();
    // The scalar level comes first because the first result becomes the reference below. The
    // others add feature bits step by step, as far as the processor goes.
    std::vector<uint32_t> levels = {kCpuMmx, kCpuMmx | kCpuSse2};
    if (best & kCpuAvx2) levels.push_back(kCpuMmx | kCpuSse2 | kCpuAvx2);
    if (best & kCpuAvx512) levels.push_back(kCpuMmx | kCpuSse2 | kCpuAvx2 | kCpuAvx512);

    Bitmap* row = MakeBitmap("row", 40, 1, 0, true);
    for (int i = 0; i < 40; ++i) row->pixels[i] = 0xFF000000u | static_cast<uint32_t>(i);
    InitSpanTableWithFeatures(best);
    SetBlendMode(1, 0);
    // Pixel 1 takes pixel 0, pixel 2 then takes the new pixel 1, and so on to the end. A kernel
    // that loaded several source pixels before storing would leave 0, 0, 1, 2 at the start.
    DrawBitmapRegion(row, 1, 0, 0, 0, 39, 1);
    for (int i = 0; i < 40; ++i) EXPECT_PIXEL(0xFF000000u, row->pixels[i]) << "pixel " << i;
    ReleaseBitmap(row);

    struct Offset { int32_t dx, dy; };
    // Distances on both sides of the vector widths, for example 15, 16 and 17, since an overlap
    // shorter than a vector is where loading ahead changes the result. The negative and vertical
    // ones cover a destination that runs ahead of the source or lies in other rows.
    const Offset offsets[] = {{1, 0}, {3, 0}, {7, 0}, {15, 0}, {16, 0}, {17, 0}, {-2, 0}, {-9, 0},
                              {0, 1}, {5, 2}, {-3, 1}, {2, -1}, {-30, 1}};
    const std::pair<int, int> modes[] = {{1, 0}, {1, 1}, {2, 1}, {2, 4}};
    uint32_t seed = 99;
    auto next = [&]() { return seed = seed * 1664525u + 1013904223u; };
    std::vector<uint32_t> start(47 * 9);
    for (uint32_t& p : start) p = next();
    long cases = 0;
    for (auto [mode, sub] : modes) {
        for (float alpha : {0.4f, 1.0f}) {
            for (uint8_t flags = 0; flags < 3; ++flags) {
                for (const Offset& o : offsets) {
                    std::vector<uint32_t> reference;
                    for (uint32_t level : levels) {
                        InitSpanTableWithFeatures(level);
                        Bitmap* t = MakeBitmap("self", 47, 9, 0, true);
                        // The draw destroys its own source, so each level starts from the same
                        // saved pixels.
                        std::copy(start.begin(), start.end(), t->pixels);
                        t->has_alpha = flags > 0;
                        t->mask_alpha = flags == 2;
                        SetBlendMode(mode, sub);
                        SetAlpha(alpha);
                        // The source is 39 x 6 pixels at (4, 2). With dx = 17 the destination
                        // would end at column 60 and is cut at 47; with dx = -9 it starts at -5,
                        // so clipping has to keep source and destination in step as well.
                        DrawBitmapRegion(t, 4 + o.dx, 2 + o.dy, 4, 2, 43, 8);
                        std::vector<uint32_t> out(t->pixels, t->pixels + 47 * 9);
                        ReleaseBitmap(t);
                        // The first level only supplies the reference; it is not compared with
                        // itself or counted.
                        if (reference.empty()) {
                            reference = out;
                            continue;
                        }
                        ++cases;
                        EXPECT_EQ(reference, out) << "blend " << mode << "," << sub << " alpha " << alpha
                                                  << " flags " << int(flags) << " offset " << o.dx << ","
                                                  << o.dy << " features " << level;
                    }
                }
            }
        }
    }
    // Guards against a test that passes without comparing. Each level after the first adds 4 * 2 *
    // 3 * 13 = 312 cases.
    EXPECT_GT(cases, 0);
}

// A draw of a 10 x 10 source, whole or as a region, onto a 20 x 20 target. The sx and sy bounds
// are used only when region is set, and their upper ends are exclusive.
struct ClipCase {
    const char* what;
    int32_t x, y;
    bool region;
    int32_t sx0, sy0, sx1, sy1;
    // expected: target pixel (tx, ty) holds source pixel (sx, sy); count of pixels changed
    int32_t tx, ty, sx, sy, changed;
};

// Drawing at (15, 16) leaves 5 x 4 = 20 pixels, and target (19, 19) holds source (4, 3). The
// region 2..5 by 3..7 is 3 x 4 = 12 pixels, or 8 once its first column is cut off. Bounds outside
// the bitmap reject the whole draw and do not shrink it. A tx of -1 means there is no pixel to
// sample.
const ClipCase kClipCases[] = {
    {"inside", 2, 3, false, 0, 0, 0, 0, 2, 3, 0, 0, 100},
    {"top-left overhang", -3, -3, false, 0, 0, 0, 0, 0, 0, 3, 3, 49},
    {"bottom-right overhang", 15, 16, false, 0, 0, 0, 0, 19, 19, 4, 3, 20},
    {"fully left", -10, 0, false, 0, 0, 0, 0, -1, -1, 0, 0, 0},
    {"fully below", 0, 20, false, 0, 0, 0, 0, -1, -1, 0, 0, 0},
    {"region", 1, 1, true, 2, 3, 5, 7, 1, 1, 2, 3, 12},
    {"region clipped left", -1, 0, true, 2, 3, 5, 7, 0, 0, 3, 3, 8},
    {"region past bitmap width draws nothing", 0, 0, true, 0, 0, 11, 5, -1, -1, 0, 0, 0},
    {"region with negative start draws nothing", 0, 0, true, -1, 0, 5, 5, -1, -1, 0, 0, 0},
    {"empty region", 0, 0, true, 4, 4, 4, 9, -1, -1, 0, 0, 0},
};

TEST_F(GfxSpan, Clipping) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.what);
        Bitmap* target = MakeBitmap("target", 20, 20, 0xDEADBEEF, true);
        Bitmap* src = MakeBitmap("src", 10, 10, 0);
        // Each source pixel holds its own index, so a match proves which pixel was copied. None of
        // the values equals the background, so the count of changed pixels is exact.
        for (int i = 0; i < 100; ++i) src->pixels[i] = 0x01000000u | static_cast<uint32_t>(i);
        if (c.region)
            DrawBitmapRegion(src, c.x, c.y, c.sx0, c.sy0, c.sx1, c.sy1);
        else
            DrawBitmap(src, c.x, c.y);
        int changed = 0;
        for (int i = 0; i < 400; ++i) changed += target->pixels[i] != 0xDEADBEEF;
        // The count catches pixels drawn outside the clipped rectangle, which the single sample
        // below would miss.
        EXPECT_EQ(c.changed, changed);
        if (c.tx >= 0) {
            EXPECT_PIXEL(src->pixels[c.sy * 10 + c.sx], target->pixels[c.ty * 20 + c.tx]);
        }
        ReleaseBitmap(src);
        ReleaseBitmap(target);
    }
}

TEST_F(GfxSpan, TopLeftOverhangCopiesRowsAndColumnsThreeToNine) {
    Bitmap* target = MakeBitmap("target", 640, 480, 0, true);
    Bitmap* src = MakeBitmap("src", 10, 10, 0);
    for (int i = 0; i < 100; ++i) src->pixels[i] = 0xFF000000u | static_cast<uint32_t>(i);
    // Checks all 49 pixels left of this draw, on a target whose width differs greatly from the
    // source's, so a mix-up of the two row lengths would show.
    DrawBitmap(src, -3, -3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(src->pixels[(y + 3) * 10 + x + 3], target->pixels[y * 640 + x]);
    // The first pixels to the right of and below the 7 x 7 block; they must still be empty.
    EXPECT_EQ(0u, target->pixels[7]);
    EXPECT_EQ(0u, target->pixels[7 * 640]);
}

// One FillRect under a mode pair. The colour bytes are 255, 127 and 63, and the colour's alpha
// byte is 127 at alpha 0.5.
struct FillCase {
    const char* what;
    int mode, sub;
    float alpha;
    uint32_t expected;  // over a target of 0x40404040 with colour (1, 0.5, 0.25) set at that alpha
};

// Blend pair: red is 64 + (255 - 64) * 127 / 256 = 158, or 0x9E, and the target's alpha stays. Add
// pair: red is 64 + 127 = 191, or 0xBF, green 64 + 63 = 127, and alpha 64 + 127 = 191.
const FillCase kFillCases[] = {
    {"alpha 1 fills opaquely in a blend pair", 2, 4, 1.0f, 0xFFFF7F3F},
    {"alpha 1 fills in the add pair", 2, 1, 1.0f, 0xFFFF7F3F},
    {"copy pair fills at any alpha", 1, 0, 0.5f, 0x7FFF7F3F},
    {"blend pair", 2, 4, 0.5f, 0x409E5F3F},
    {"add pair adds colour * alpha and a", 2, 1, 0.5f, 0xBFBF7F5F},
    {"other pair draws nothing", 1, 1, 0.5f, 0x40404040},
    {"black box pair draws nothing", 0, 0, 0.5f, 0x40404040},
};

TEST_F(GfxSpan, FillRectByModePair) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.what);
        Bitmap* target = MakeBitmap("target", 8, 8, 0x40404040, true);
        // Alpha goes first because SetColor stores it in the colour; the other order would fill
        // with the alpha of the previous case.
        SetAlpha(c.alpha);
        SetColor(1.0f, 0.5f, 0.25f);
        ASSERT_TRUE(SetBlendMode(c.mode, c.sub));
        FillRect(-2, 6, 4, 5);  // clipped to x 0..1, y 6..7
        EXPECT_PIXEL(c.expected, target->pixels[6 * 8 + 0]);
        EXPECT_PIXEL(c.expected, target->pixels[7 * 8 + 1]);
        // The neighbours to the right of and above the clipped corner, which must keep the
        // background.
        EXPECT_PIXEL(0x40404040, target->pixels[6 * 8 + 2]);
        EXPECT_PIXEL(0x40404040, target->pixels[5 * 8 + 0]);
        ReleaseBitmap(target);
    }
}

TEST_F(GfxSpan, FillRectRejectsEmptyAndOutside) {
    Bitmap* target = MakeBitmap("target", 8, 8, 0, true);
    SetAlpha(1.0f);
    SetColor(1, 1, 1);
    // Zero width, negative height, a start exactly on the right or bottom edge, and rectangles
    // that end at or before 0. The edge cases would draw if a comparison were off by one.
    for (auto r : {std::array<int, 4>{0, 0, 0, 5}, {0, 0, 5, -1}, {8, 0, 2, 2}, {0, 8, 2, 2}, {-3, 0, 3, 3},
                   {0, -4, 2, 3}})
        FillRect(r[0], r[1], r[2], r[3]);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0u, target->pixels[i]);
}

TEST_F(GfxSpan, SetColorWrapsAndTakesTheAlphaOfItsTime) {
    SetAlpha(0.5f);
    // 1.5 * 255 is cut to 382 and wraps to 126; -0.5 * 255 is cut to -127 and wraps to 129, or
    // 0x81. Nothing is clamped, unlike in SetAlpha.
    SetColor(1.5f, 1.0f, -0.5f);
    EXPECT_EQ(126, gfx.color_red);
    EXPECT_EQ(255, gfx.color_green);
    EXPECT_EQ(static_cast<uint8_t>(-127), gfx.color_blue);
    EXPECT_EQ(127, gfx.color_alpha);
    EXPECT_PIXEL(0x7F7EFF81, gfx.draw_color);
    // A later SetAlpha must leave the packed colour alone, so callers have to set the colour again
    // to give it a new alpha.
    SetAlpha(1.0f);
    EXPECT_PIXEL(0x7F7EFF81, gfx.draw_color);
}

TEST_F(GfxSpan, SetAlphaClampsAndTreatsNanAsZero) {
    // NaN needs its own case because comparisons with it are false, so the way a clamp is written
    // decides which limit it ends up at.
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {7.0f, 1.0f},
                                             {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                             {std::numeric_limits<float>::infinity(), 1.0f}};
    for (auto [in, out] : cases) {
        SetAlpha(in);
        EXPECT_EQ(out, gfx.global_alpha) << in;
    }
}

struct LineCase {
    const char* what;
    int32_t x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;  // exactly these are set
};

TEST_F(GfxSpan, DrawLine) {
    const LineCase cases[] = {
        {"flat, end excluded", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"single point draws nothing", 5, 5, 5, 5, {}},
        {"start clamped onto the border", -10, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"backwards", 3, 1, 0, 1, {{3, 1}, {2, 1}, {1, 1}}},
        {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}}},
        {"tie is flat", 0, 0, 2, 2, {{0, 0}, {1, 1}}},
        {"negative slope rounds down", 0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}}},
        {"end clamped to width - 1", 5, 7, 100, 7, {{5, 7}, {6, 7}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap* target = MakeBitmap("target", 8, 8, 0, true);
        // With alpha 0 the white colour is still a nonzero word, 0x00FFFFFF, which the scan below
        // relies on to find the drawn pixels.
        SetAlpha(0.0f);  // lines ignore alpha and blend mode
        SetBlendMode(0, 1);
        SetColor(1, 1, 1);
        DrawLine(99, c.x0, c.y0, c.x1, c.y1);
        std::vector<std::pair<int, int>> set;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (target->pixels[y * 8 + x]) set.push_back({x, y});
        auto expected = c.pixels;
        // The cases list pixels in drawing order, while the scan collects them row by row, so the
        // expected list is sorted by y and then x.
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return std::pair{a.second, a.first} < std::pair{b.second, b.first}; });
        EXPECT_EQ(expected, set);
        ReleaseBitmap(target);
    }
}

TEST_F(GfxSpan, BlendModeValidityAndPresets) {
    // Sets a known valid pair first, so the checks after the three refused calls can show that a
    // refusal leaves mode and sub as they were.
    ASSERT_TRUE(SetBlendMode(2, 4));
    EXPECT_FALSE(SetBlendMode(0, 2));
    EXPECT_FALSE(SetBlendMode(-1, 0));
    EXPECT_FALSE(SetBlendMode(1, 32));
    EXPECT_EQ(2, gfx.blend_mode);
    EXPECT_EQ(4, gfx.blend_sub);
    // Matched letter for letter, so the log message and this string have to change together.
    EXPECT_NE(std::string::npos, gfxtest::LogText().find("WARN: Tried to set an invalide blend mode!"));
    EXPECT_TRUE(SetBlendPreset(2));
    // Kept to show that presets 2 and 1 select the same routine, although preset 1 sets sub 1 and
    // preset 0, used in between, sets sub 4.
    const SpanRoutine two = gfx.span_routine;
    EXPECT_TRUE(SetBlendPreset(0));
    EXPECT_EQ(4, gfx.blend_sub);
    EXPECT_TRUE(SetBlendPreset(1));
    EXPECT_EQ(two, gfx.span_routine);
    EXPECT_EQ(1, gfx.blend_sub);
    // An unknown preset is accepted, and sub stays at the value that preset 1 gave it.
    EXPECT_TRUE(SetBlendPreset(7));
    EXPECT_EQ(1, gfx.blend_sub);
    int filled = 0;
    for (auto& row : gfx.span_table)
        for (auto e : row) filled += e != nullptr;
    // As many entries as there are valid pairs in these tests: (0, 0), (0, 1), (1, 0), (1, 1), (2,
    // 1) and (2, 4). Adding a pair to the table means changing this number.
    EXPECT_EQ(6, filled);
}

}  // namespace
