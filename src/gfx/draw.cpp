// Software drawing into the current render target: bitmap draws with their
// clipping, rectangles by blend pair, 16.16 lines, the draw colour and the global alpha.
#include <cmath>
#include <cstdint>

#include "gfx/gfx_services.h"
#include "gfx/gfx_state.h"

namespace {

// A target that software drawing can write into, or null. Every software draw asks
// here first, so this is where the frame buffer is marked as drawn.
Bitmap* Target() {
    Bitmap* t = gfx.render_target;
    if (!t || !t->pixels || t->width <= 0 || t->height <= 0) return nullptr;
    if (t == gfx.frame_buffer) gfx.frame_buffer_drawn = true;
    return t;
}

// The low 8 bits of trunc(value * 255): out-of-range values wrap, they are not clamped.
// Deliberate: docs/deliberate-behaviours.md#setcolor-wraps
uint8_t WrapByte(float value) {
    // Examples: 0.5 gives 127.5 and so 127; 2.0 gives 510, whose low byte is 254; -0.5 gives -127,
    // which wraps to 129.
    const float scaled = value * 255.0f;
    // Converting a float that does not fit into int32_t is undefined in C++, so the range is
    // tested first. The comparison is written negated because NaN fails it.
    if (!(std::fabs(scaled) < 2147483520.0f)) return 0;  // NaN or beyond a 32-bit integer
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu);
}

// Unlike WrapByte this takes a value already on the 0 to 255 scale, such as a colour byte times
// alpha: 200 * 0.25 gives 50.
uint8_t TruncByte(float value) {
    if (!(std::fabs(value) < 2147483520.0f)) return 0;
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu);
}

// Clips a source rectangle placed at (x, y) against the target and runs the span
// routine. The source rectangle is already inside the bitmap. Inlined into the two
// draw services, which text drawing calls once per glyph.
[[gnu::always_inline]] inline void ClipAndSpan(Bitmap* bitmap, int64_t x, int64_t y, int64_t sx0, int64_t sy0,
                                               int64_t sx1, int64_t sy1) {
    Bitmap* t = Target();
    if (!t) return;
    int64_t tx0 = x, ty0 = y;
    // Ends are exclusive. The sums are 64-bit so that positions near the int32_t limits do not
    // overflow.
    int64_t tx1 = x - sx0 + sx1, ty1 = y - sy0 + sy1;
    if (tx1 < 0 || ty1 < 0 || x >= t->width || y >= t->height) return;
    // Cutting the left or top moves the source start by the same amount, which keeps texels
    // aligned with target pixels. With x = -10 and source columns 0 to 32, tx1 is 22, sx0 becomes
    // 10 and tx0 becomes 0: 22 columns on both sides.
    if (x < 0) {
        sx0 -= x;
        tx0 = 0;
    }
    if (y < 0) {
        sy0 -= y;
        ty0 = 0;
    }
    // The right and bottom cuts shorten both rectangles equally. With x = 90, 32 columns and a
    // target 100 wide, tx1 is 122, over is 22, and the source ends at column 10.
    if (tx1 >= t->width) {
        const int64_t over = tx1 - t->width;
        tx1 -= over;
        sx1 -= over;
    }
    if (ty1 >= t->height) {
        const int64_t over = ty1 - t->height;
        ty1 -= over;
        sy1 -= over;
    }
    // Catches what the first rejection lets through: a rectangle that just touches the edge (tx1
    // == 0), and a source rectangle given with its ends reversed.
    if (tx1 - tx0 <= 0 || ty1 - ty0 <= 0 || sx1 - sx0 <= 0 || sy1 - sy0 <= 0) return;
    const SpanRect src{static_cast<int32_t>(sx0), static_cast<int32_t>(sy0), static_cast<int32_t>(sx1),
                       static_cast<int32_t>(sy1)};
    const SpanRect dst{static_cast<int32_t>(tx0), static_cast<int32_t>(ty0), static_cast<int32_t>(tx1),
                       static_cast<int32_t>(ty1)};
    gfx.span_routine(bitmap, src, t, dst);
}

bool Drawable(const Bitmap* b) { return b && b->pixels && b->width > 0 && b->height > 0; }

}  // namespace

extern "C" {

void DrawBitmap(Bitmap* bitmap, int32_t x, int32_t y) {
    if (!Drawable(bitmap) || !gfx.span_routine) return;
    ClipAndSpan(bitmap, x, y, 0, 0, bitmap->width, bitmap->height);
}

void DrawBitmapRegion(Bitmap* bitmap, int32_t x, int32_t y, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1) {
    if (!Drawable(bitmap) || !gfx.span_routine) return;
    // A region reaching outside the bitmap is refused whole, not trimmed, because ClipAndSpan
    // clips against the target only. Reversed ends pass here and are dropped there.
    if (sx0 < 0 || sy0 < 0 || sx1 > bitmap->width || sy1 > bitmap->height) return;
    ClipAndSpan(bitmap, x, y, sx0, sy0, sx1, sy1);
}

void FillRect(int32_t x32, int32_t y32, int32_t width32, int32_t height32) {
    Bitmap* t = Target();
    if (!t) return;
    int64_t x = x32, y = y32, w = width32, h = height32;
    if (w <= 0 || h <= 0 || x + w < 0 || y + h < 0 || x >= t->width || y >= t->height) return;
    // The far edges are cut while x and y may still be negative, so the sizes still count the
    // hidden part. With x = -5, w = 200 and a target 100 wide, w becomes 105 here, then 100 once x
    // is moved to 0.
    if (x + w > t->width) w = t->width - x;
    if (y + h > t->height) h = t->height - y;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (w <= 0 || h <= 0) return;
    const SpanKernels& k = *gfx.kernels;
    const int32_t xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
    const int32_t wi = static_cast<int32_t>(w), hi = static_cast<int32_t>(h);
    const uint32_t color = gfx.draw_color;
    uint32_t* p = t->pixels + static_cast<size_t>(yi) * static_cast<size_t>(t->width) + xi;
    // Deliberate: docs/deliberate-behaviours.md#fillrect-alpha-one
    if (gfx.global_alpha >= 1.0f || (gfx.blend_mode == 1 && gfx.blend_sub == 0)) {
        k.fill(p, t->width, wi, hi, color);
        return;
    }
    const uint32_t a = WrapByte(gfx.global_alpha);
    if (gfx.blend_mode == 2 && gfx.blend_sub == 4) {
        k.fill_blend(p, t->width, wi, hi, color, a);
    } else if (gfx.blend_mode == 2 && gfx.blend_sub == 1) {
        // The colour is scaled by alpha before the call, as fill_add gets no separate alpha
        // argument.
        const float ga = gfx.global_alpha;
        const uint32_t word = PackColor(TruncByte(gfx.color_red * ga), TruncByte(gfx.color_green * ga),
                                        TruncByte(gfx.color_blue * ga), static_cast<uint8_t>(a));
        k.fill_add(p, t->width, wi, hi, word);
    }
}

void SetColor(float red, float green, float blue) {
    gfx.color_red = WrapByte(red);
    gfx.color_green = WrapByte(green);
    gfx.color_blue = WrapByte(blue);
    // Deliberate: docs/deliberate-behaviours.md#draw-colour-alpha
    gfx.color_alpha = WrapByte(gfx.global_alpha);
    gfx.draw_color = PackColor(gfx.color_red, gfx.color_green, gfx.color_blue, gfx.color_alpha);
}

void SetAlpha(float alpha) {
    // The negated test sends NaN to 0 as well. The stored alpha therefore stays within 0 to 1, and
    // WrapByte does not wrap it.
    if (!(alpha >= 0.0f))
        alpha = 0.0f;  // below 0, or not a number
    else if (alpha > 1.0f)
        alpha = 1.0f;
    gfx.global_alpha = alpha;
}

void DrawLine(int32_t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Bitmap* t = Target();
    if (!t) return;
    // Deliberate: docs/deliberate-behaviours.md#line-ends-moved
    auto clamp = [](int32_t v, int32_t size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    x0 = clamp(x0, t->width);
    x1 = clamp(x1, t->width);
    y0 = clamp(y0, t->height);
    y1 = clamp(y1, t->height);
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const bool steep = std::abs(dy) > std::abs(dx);
    const int32_t major = steep ? dy : dx;
    const int32_t minor = steep ? dx : dy;
    const int32_t step = major < 0 ? -1 : 1;
    const int32_t n = std::abs(major);
    // 16.16 step of the minor axis per major pixel; n is 0 when both ends coincide, which would
    // divide by zero.
    const int64_t slope = n == 0 ? 0 : (static_cast<int64_t>(minor) * 65536) / n;
    const uint32_t color = gfx.draw_color;
    int64_t acc = 0;
    // The loop stops before the end point, so that pixel is not drawn and a line of zero length
    // draws nothing. From (0,0) to (4,2) the slope is 32768, the offsets are 0, 0, 1, 1, and the
    // pixels are (0,0), (1,0), (2,1), (3,1).
    for (int32_t i = 0; i != major; i += step, acc += slope) {
        const int32_t offset = static_cast<int32_t>(acc >> 16);  // arithmetic: rounds toward minus infinity
        const int32_t px = steep ? x0 + offset : x0 + i;
        const int32_t py = steep ? y0 + i : y0 + offset;
        t->pixels[static_cast<size_t>(py) * static_cast<size_t>(t->width) + px] = color;
    }
}

}  // extern "C"
