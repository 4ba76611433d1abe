// The services table: version, slot filling, the thin sound services, the float
// draw variants and the named lookup rules.
#include <gtest/gtest.h>

#include "base/host.h"
#include "core/services.h"
#include "video/software_services.h"

namespace {

// Builds the core services table, calls through its slots and checks the results. RecordDraw and
// RecordRegion take the place of the integer draw slots, so the float variants, which draw through
// the table, leave their converted arguments in last_draw and last_region. The table is one global
// object: each test builds it anew first, and the draw test builds it again at the end to remove
// the recorders.
struct DrawCall { Bitmap* bitmap; int32_t x, y; int calls; };
DrawCall last_draw;
void RecordDraw(Bitmap* b, int32_t x, int32_t y) { last_draw = {b, x, y, last_draw.calls + 1}; }

struct RegionCall { int32_t v[6]; };
RegionCall last_region;
void RecordRegion(Bitmap*, int32_t x, int32_t y, int32_t a, int32_t b, int32_t c, int32_t d) {
    last_region = {{x, y, a, b, c, d}};
}

TEST(CoreServices, TableHasVersionSixAndEverySlotFilled) {
    CoreInterface* t = BuildCoreInterface();
    EXPECT_EQ(t, &core_interface);
    EXPECT_EQ(t->version, 6);
    // Reads the slots as an array that starts one pointer size in, past the version and its
    // padding. Index 0 is reported as slot 1.
    void* const* slots = reinterpret_cast<void* const*>(reinterpret_cast<const char*>(t) + sizeof(void*));
    for (int i = 0; i < QUOLA_CORE_SLOTS; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i + 1;
    // Pins two services by position: a slot inserted or removed before them would shift both and
    // fail here.
    EXPECT_EQ(reinterpret_cast<void*>(t->Quit), slots[66]);
    EXPECT_EQ(reinterpret_cast<void*>(t->ValidateRegistry), slots[67]);
}

TEST(CoreServices, ConstantServicesAndQuit) {
    BuildCoreInterface();
    EXPECT_EQ(core_interface.AlwaysTrue(), 1);
    core_interface.NoOp();
    // The flag lives in the shared host, so it is cleared before the call and again after the
    // check.
    host.quit_requested = 0;
    core_interface.Quit();
    EXPECT_EQ(host.quit_requested, 1);
    host.quit_requested = 0;
    EXPECT_EQ(core_interface.ValidateRegistry(), 1);
}

TEST(CoreServices, SoundServicesWithoutDevice) {
    BuildCoreInterface();
    host.audio_present = 0;
    SoundEntry entry{};
    // Two separate refusals give the same value: a valid entry without a device, then a null entry
    // with audio_present set.
    EXPECT_EQ(core_interface.PlaySound(&entry, 1.0f, 0.0f), 0xFFFFFFFFu);
    host.audio_present = 1;
    EXPECT_EQ(core_interface.PlaySound(nullptr, 1.0f, 0.0f), 0xFFFFFFFFu);
    host.audio_present = 0;
    EXPECT_EQ(core_interface.IsSoundPlaying(2), 0);
    core_interface.StopSound(0xFFFFFFFFu);  // does nothing without a device
}

TEST(CoreServices, FloatDrawsTruncateTowardZeroThroughTheTable) {
    BuildCoreInterface();
    core_interface.DrawBitmap = RecordDraw;
    core_interface.DrawBitmapRegion = RecordRegion;
    Bitmap b{};
    // Odd sizes show that halving drops the fraction: 5 / 2 = 2 and 7 / 2 = 3, so centring at 10,
    // 10 draws at 8, 7.
    b.width = 5;
    b.height = 7;
    // A negative value tells truncation from rounding down: -1.7 must give -1, where floor would
    // give -2.
    core_interface.DrawBitmapF(&b, -1.7f, 2.9f);
    EXPECT_EQ(last_draw.x, -1);
    EXPECT_EQ(last_draw.y, 2);
    DrawBitmapCentered(&b, 10.0f, 10.0f);  // halves 2 and 3
    EXPECT_EQ(last_draw.x, 8);
    EXPECT_EQ(last_draw.y, 7);
    DrawBitmapCentered(&b, 1.5f, -0.5f);  // 1.5 - 2 = -0.5 -> 0; -0.5 - 3 = -3.5 -> -3
    EXPECT_EQ(last_draw.x, 0);
    EXPECT_EQ(last_draw.y, -3);
    core_interface.DrawBitmapRotated(&b, 10.0f, 10.0f, 1.0f);  // software: centred, unrotated
    EXPECT_EQ(last_draw.x, 8);
    core_interface.DrawBitmapStretched(&b, 3.9f, 4.2f, 100.0f, 100.0f);  // software: unscaled at x, y
    EXPECT_EQ(last_draw.x, 3);
    EXPECT_EQ(last_draw.y, 4);
    core_interface.DrawBitmapRegionF(&b, 1.9f, -2.9f, 3.5f, 4.5f, 5.99f, -0.1f);
    const int32_t want[6] = {1, -2, 3, 4, 5, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(last_region.v[i], want[i]) << i;
    BuildCoreInterface();
}

TEST(CoreServices, TextServicesRefuseNullFontOrFormat) {
    BuildCoreInterface();
    EXPECT_EQ(core_interface.MeasureText(nullptr, "abc"), 0);
    Font f{};
    EXPECT_EQ(core_interface.MeasureText(&f, nullptr), 0);
}

TEST(CoreServices, NamedLookupMatchesExactly) {
    BuildCoreInterface();
    // Goes through the table's own slot and must give the very pointer the mixer global holds.
    EXPECT_EQ(core_interface.GetInterface("MIXR", "GetInterface"), static_cast<void*>(mixer));
    EXPECT_EQ(static_cast<MixrInterface*>(core_interface.GetInterface("MIXR", "GetInterface"))->version, 1);
    EXPECT_EQ(core_interface.GetInterface("mixr", "GetInterface"), nullptr);
    EXPECT_EQ(core_interface.GetInterface("MIXR", "getinterface"), nullptr);
    EXPECT_EQ(core_interface.GetInterface("Nothing", "GetInterface"), nullptr);
    EXPECT_EQ(core_interface.GetInterface(nullptr, nullptr), nullptr);
}

}  // namespace
