// Pins the layouts of every record that crosses a module boundary, so a change
// to field order or width cannot slip by.
#include <gtest/gtest.h>

#include <cstddef>

#include "quola/quola.h"

// These are defined in a file compiled as C and return the sizes that the C compiler sees. The C
// linkage lets this C++ file find them by their plain names.
extern "C" size_t QuolaCSizeOfCore(void);
extern "C" size_t QuolaCSizeOfProg(void);
extern "C" size_t QuolaCSizeOfBitmap(void);
extern "C" size_t QuolaCSizeOfFont(void);
extern "C" size_t QuolaCSizeOfNetHost(void);

namespace {

// Offsets that depend on pointers are written as multiples of P, so the same checks hold for
// 32-bit and 64-bit builds.
constexpr size_t P = sizeof(void*);

// Slot n (1..68) sits after the version word, padded to pointer alignment.
#define EXPECT_SLOT(field, n) EXPECT_EQ(offsetof(CoreInterface, field), P * (n)) << #field

// Modules call the engine through this table by position, so inserting or swapping an entry would
// make a module built earlier call the wrong function. Swapped entries leave the size unchanged,
// which is why every slot is checked by name.
TEST(SdkLayout, CoreInterfaceSlotOrder) {
    EXPECT_EQ(offsetof(CoreInterface, version), 0u);
    // With 8-byte pointers Log is at 8, although the version word before it is shorter, and GetFps
    // is at 32.
    EXPECT_SLOT(Log, 1); EXPECT_SLOT(AlwaysTrue, 2); EXPECT_SLOT(NoOp, 3); EXPECT_SLOT(GetFps, 4);
    EXPECT_SLOT(ReInitVideo, 5); EXPECT_SLOT(SetResourceBase, 6); EXPECT_SLOT(GetResourceBase, 7);
    EXPECT_SLOT(ReadKey, 8); EXPECT_SLOT(GetInputValue, 9); EXPECT_SLOT(SetInputState, 10);
    EXPECT_SLOT(SetInputValue, 11); EXPECT_SLOT(SelectCursor, 12); EXPECT_SLOT(CreateBitmap, 13);
    EXPECT_SLOT(LoadBitmap, 14); EXPECT_SLOT(RegisterSound, 15); EXPECT_SLOT(LoadFont, 16);
    EXPECT_SLOT(FindBitmap, 17); EXPECT_SLOT(SaveFont, 18); EXPECT_SLOT(ReleaseBitmap, 19);
    EXPECT_SLOT(ReleaseBitmapPixels, 20); EXPECT_SLOT(UploadBitmap, 21); EXPECT_SLOT(UploadFont, 22);
    EXPECT_SLOT(SelectFrame, 23); EXPECT_SLOT(SetMasterVolume, 24); EXPECT_SLOT(PlaySound, 25);
    EXPECT_SLOT(StopSound, 26); EXPECT_SLOT(SetSoundVolume, 27); EXPECT_SLOT(SetSoundLoop, 28);
    EXPECT_SLOT(IsSoundPlaying, 29); EXPECT_SLOT(GetChanSound, 30); EXPECT_SLOT(FadeSound, 31);
    EXPECT_SLOT(SetRenderTarget, 32); EXPECT_SLOT(CopyScreenToBitmap, 33); EXPECT_SLOT(FillRect, 34);
    EXPECT_SLOT(SetBlendMode, 35); EXPECT_SLOT(SetBlendPreset, 36); EXPECT_SLOT(SetAlpha, 37);
    EXPECT_SLOT(SetColor, 38); EXPECT_SLOT(SetTextLayout, 39); EXPECT_SLOT(DrawBitmap, 40);
    EXPECT_SLOT(DrawBitmapRegion, 41); EXPECT_SLOT(DrawBitmapF, 42); EXPECT_SLOT(DrawBitmapRegionF, 43);
    EXPECT_SLOT(DrawBitmapRotated, 44); EXPECT_SLOT(DrawBitmapRotatedColor, 45);
    EXPECT_SLOT(DrawBitmapStretched, 46); EXPECT_SLOT(DrawBitmapRotatedScaled, 47);
    EXPECT_SLOT(DrawBitmapQuad, 48); EXPECT_SLOT(DrawBitmapQuadColors, 49); EXPECT_SLOT(DrawBitmapBeam, 50);
    EXPECT_SLOT(DrawBitmapBeamColors, 51); EXPECT_SLOT(DrawText, 52); EXPECT_SLOT(DrawLine, 53);
    EXPECT_SLOT(MeasureText, 54); EXPECT_SLOT(DrawBitmapCombined, 55); EXPECT_SLOT(GetInterface, 56);
    EXPECT_SLOT(OpenFile, 57); EXPECT_SLOT(CloseFile, 58); EXPECT_SLOT(ReadChar, 59); EXPECT_SLOT(SeekFile, 60);
    EXPECT_SLOT(ReadBlock, 61); EXPECT_SLOT(NET_StartServer, 62); EXPECT_SLOT(NET_ConnectServer, 63);
    EXPECT_SLOT(NET_CloseNet, 64); EXPECT_SLOT(SendPacket, 65); EXPECT_SLOT(ReceivePacket, 66);
    EXPECT_SLOT(Quit, 67); EXPECT_SLOT(ValidateRegistry, 68);
    // The version slot and 68 functions make 69 slots, 552 bytes with 8-byte pointers. This also
    // catches an entry added at the end, which no offset check would notice.
    EXPECT_EQ(sizeof(CoreInterface), P * 69);
    EXPECT_EQ(QuolaCSizeOfCore(), sizeof(CoreInterface));
}

// The record holds no pointers, so its offsets are plain numbers that are the same in every build.
TEST(SdkLayout, ProgParamsIsElevenWords) {
    EXPECT_EQ(sizeof(ProgParams), 44u);
    EXPECT_EQ(offsetof(ProgParams, width), 0u);
    EXPECT_EQ(offsetof(ProgParams, bpp), 8u);
    EXPECT_EQ(offsetof(ProgParams, windowed), 12u);
    EXPECT_EQ(offsetof(ProgParams, audio_rate), 16u);
    EXPECT_EQ(offsetof(ProgParams, audio_channels), 20u);
    // The four flags from 24 to 27 are one byte each and share one word. Widening one of them
    // would move everything after it.
    EXPECT_EQ(offsetof(ProgParams, pause_when_inactive), 24u);
    EXPECT_EQ(offsetof(ProgParams, use_3d), 25u);
    EXPECT_EQ(offsetof(ProgParams, use_network), 26u);
    EXPECT_EQ(offsetof(ProgParams, single_instance), 27u);
    EXPECT_EQ(offsetof(ProgParams, raw_mouse), 28u);
    EXPECT_EQ(offsetof(ProgParams, frame_period_ms), 32u);
    EXPECT_EQ(offsetof(ProgParams, depth_buffer), 36u);
    EXPECT_EQ(offsetof(ProgParams, console_visible), 37u);
    EXPECT_EQ(offsetof(ProgParams, gl_active), 38u);
    EXPECT_EQ(offsetof(ProgParams, render_targets_available), 39u);
    // The last flag is at 40 and the size is 44: the record is padded to a whole number of 4-byte
    // words.
    EXPECT_EQ(offsetof(ProgParams, developer_mode), 40u);
}

TEST(SdkLayout, ProgInterfaceAndEvent) {
    EXPECT_EQ(offsetof(ProgInterface, name), 0u);
    EXPECT_EQ(offsetof(ProgInterface, version), 256u);
    // With 8-byte pointers a 4-byte version ends at 260 and core moves up to 264, while with
    // 4-byte pointers it can stay at 260. The check therefore asks for alignment and order, not
    // for a fixed number.
    EXPECT_EQ(offsetof(ProgInterface, core) % P, 0u);
    EXPECT_GT(offsetof(ProgInterface, core), offsetof(ProgInterface, version));
    EXPECT_EQ(offsetof(ProgInterface, params), offsetof(ProgInterface, core) + P);
    // At least, not exactly, because padding may come first: with core at 264, params starts at
    // 272 and ends at 316, and Init has to wait for the next pointer boundary at 320.
    EXPECT_GE(offsetof(ProgInterface, Init), offsetof(ProgInterface, params) + sizeof(ProgParams));
    EXPECT_EQ(offsetof(ProgInterface, Shutdown), offsetof(ProgInterface, Init) + P);
    EXPECT_EQ(offsetof(ProgInterface, Frame), offsetof(ProgInterface, Init) + 2 * P);
    EXPECT_EQ(offsetof(ProgInterface, Event), offsetof(ProgInterface, Init) + 3 * P);
    EXPECT_EQ(QuolaCSizeOfProg(), sizeof(ProgInterface));
    // param carries pointers (console command text, connection records).
    EXPECT_EQ(sizeof(ProgEvent::param), P);
    // The order of type, param and x is pinned without numbers, since the gap before param depends
    // on the pointer size. From x on the distances are fixed.
    EXPECT_LT(offsetof(ProgEvent, type), offsetof(ProgEvent, param));
    EXPECT_LT(offsetof(ProgEvent, param), offsetof(ProgEvent, x));
    EXPECT_EQ(offsetof(ProgEvent, y), offsetof(ProgEvent, x) + 4);
    EXPECT_EQ(offsetof(ProgEvent, code), offsetof(ProgEvent, x) + 8);
}

TEST(SdkLayout, BitmapAndFont) {
    EXPECT_EQ(offsetof(Bitmap, name), 0u);
    EXPECT_EQ(offsetof(Bitmap, width), P);
    EXPECT_EQ(offsetof(Bitmap, height), P + 4);
    EXPECT_EQ(offsetof(Bitmap, has_alpha), P + 8);
    EXPECT_EQ(offsetof(Bitmap, mask_alpha), P + 9);
    EXPECT_EQ(offsetof(Bitmap, codec_owned), P + 10);
    EXPECT_EQ(offsetof(Bitmap, render_target), P + 11);
    // The fields before pixels end at P + 12. With 8-byte pointers that is 20, padded to 24; with
    // 4-byte pointers it is 16, already aligned.
    EXPECT_EQ(offsetof(Bitmap, pixels), P == 8 ? 24u : 16u);
    EXPECT_EQ(offsetof(BitmapHwData, u0), 4u);
    EXPECT_EQ(offsetof(BitmapHwData, v1), 16u);
    EXPECT_EQ(offsetof(BitmapHwData, tex_width), 20u);
    EXPECT_EQ(offsetof(BitmapHwData, tex_height), 24u);
    // The two handles are pointer-sized and must be neighbours. Where the pair starts is not
    // pinned here.
    EXPECT_EQ(offsetof(BitmapHwData, hglrc), offsetof(BitmapHwData, hdc) + P);
    EXPECT_LT(offsetof(Bitmap, hw_data), offsetof(Bitmap, frames));
    EXPECT_LT(offsetof(Bitmap, num_frames), offsetof(Bitmap, texture_owner));
    EXPECT_LT(offsetof(Bitmap, frame_delay), offsetof(Bitmap, reserved1));
    // From reserved1 on the distances are exact: it takes 8 bytes, then pingpong and borrowed take
    // 4 each before reserved2.
    EXPECT_EQ(offsetof(Bitmap, pingpong), offsetof(Bitmap, reserved1) + 8);
    EXPECT_EQ(offsetof(Bitmap, borrowed), offsetof(Bitmap, pingpong) + 4);
    EXPECT_EQ(offsetof(Bitmap, reserved2), offsetof(Bitmap, borrowed) + 4);
    EXPECT_EQ(QuolaCSizeOfBitmap(), sizeof(Bitmap));

    EXPECT_EQ(offsetof(Font, baseline), 2 * P);
    EXPECT_EQ(offsetof(Font, line_spacing), 2 * P + 8);
    EXPECT_EQ(offsetof(Font, char_map), 2 * P + 12);
    EXPECT_EQ(offsetof(FontGlyph, x_offset), 2u);
    EXPECT_EQ(offsetof(FontGlyph, advance), 4u);
    EXPECT_EQ(offsetof(FontGlyph, bitmap) % P, 0u);
    // The table holds exactly 256 glyph records, with atlas directly behind it. A change to the
    // size of FontGlyph moves atlas too, but this check follows it.
    EXPECT_EQ(offsetof(Font, atlas), offsetof(Font, glyphs) + 256 * sizeof(FontGlyph));
    EXPECT_EQ(QuolaCSizeOfFont(), sizeof(Font));
}

TEST(SdkLayout, MixerRecords) {
    EXPECT_EQ(offsetof(MixrSample, instances), P);
    EXPECT_EQ(offsetof(MixrSample, rate), P + 20);
    EXPECT_EQ(offsetof(MixrSample, data) % P, 0u);
    EXPECT_EQ(offsetof(MixrSample, pcm_bytes), offsetof(MixrSample, data_bytes) + 4);
    // The 64 segment pointers lie inside the record itself, so changing their number would move
    // segment_count and all that follows.
    EXPECT_EQ(offsetof(MixrSample, segment_count), offsetof(MixrSample, segments) + 64 * P);
    EXPECT_EQ(offsetof(SoundEntry, reserved0), P);
    EXPECT_EQ(offsetof(SoundEntry, rate), P + 4);
    EXPECT_EQ(offsetof(SoundEntry, channels), P + 8);
    EXPECT_EQ(offsetof(SoundEntry, reserved1), P + 12);
    // Four 4-byte fields fill the 16 bytes between the first pointer and sample, so sample is
    // aligned for both pointer sizes without padding.
    EXPECT_EQ(offsetof(SoundEntry, sample), P + 16);
    EXPECT_EQ(offsetof(MixrInterface, MIXR_InitAudio), P);
    EXPECT_EQ(offsetof(MixrInterface, MIXR_SetActive), 24 * P);
    // One version slot and 24 functions. The first and the last function are pinned by name, and
    // together with the size they fix how many lie between them.
    EXPECT_EQ(sizeof(MixrInterface), 25 * P);
}

TEST(SdkLayout, NetworkRecords) {
    // The same shape as an IPv4 socket address: 16 bytes with the port at 2 and the address bytes
    // at 4.
    EXPECT_EQ(sizeof(NetAddress), 16u);
    EXPECT_EQ(offsetof(NetAddress, port), 2u);
    EXPECT_EQ(offsetof(NetAddress, addr), 4u);
    EXPECT_EQ(offsetof(NetHost, in_use), 0u);
    // The ip bytes follow the one-byte in_use flag directly, so they are not aligned and are best
    // compared or copied as bytes.
    EXPECT_EQ(offsetof(NetHost, ip), 1u);
    EXPECT_EQ(offsetof(NetHost, mport), 6u);
    EXPECT_EQ(offsetof(NetHost, port), 8u);
    EXPECT_EQ(offsetof(NetHost, socket), 12u);
    EXPECT_EQ(offsetof(NetHost, managed), 16u);
    EXPECT_EQ(offsetof(NetHost, role), 20u);
    EXPECT_EQ(offsetof(NetHost, address), 24u);
    // The 16-byte address starts at 24, which puts accepted at 40. No pointer comes before this
    // point, so the offsets do not depend on P.
    EXPECT_EQ(offsetof(NetHost, accepted), 40u);
    EXPECT_EQ(offsetof(NetHost, spare_buffer_1) % P, 0u);
    EXPECT_EQ(offsetof(NetHost, spare_word_2), offsetof(NetHost, spare_word_1) + 4);
    EXPECT_EQ(QuolaCSizeOfNetHost(), sizeof(NetHost));
    EXPECT_EQ(offsetof(NetPacket, type), P);
    EXPECT_EQ(offsetof(NetPacket, size), P + 4);
    // A pointer, then type and size within 8 bytes, then data: offset 16 with 8-byte pointers and
    // 12 with 4-byte ones.
    EXPECT_EQ(offsetof(NetPacket, data), P + 8);
}

TEST(SdkLayout, SolvaneAndCodecRecords) {
    EXPECT_EQ(offsetof(SolvaneModel, vertex_count), 4 * P);
    // The two 4-byte fields together fill 8 bytes, so the pointer-aligned indices can follow them
    // without a gap for either pointer size.
    EXPECT_EQ(offsetof(SolvaneModel, reserved), 4 * P + 4);
    EXPECT_EQ(offsetof(SolvaneModel, indices) % P, 0u);
    EXPECT_EQ(offsetof(SolvaneTexture, texture), P + 8);
    EXPECT_EQ(sizeof(SolvaneInterface), 13 * P);
    // DrawModel is slot 11 of 0 to 12, so one more slot follows it.
    EXPECT_EQ(offsetof(SolvaneInterface, DrawModel), 11 * P);
    EXPECT_EQ(offsetof(PictureCodecImage, bpp), 4u);
    EXPECT_EQ(offsetof(PictureCodecImage, width), 8u);
    EXPECT_EQ(offsetof(PictureCodecImage, flags), 16u);
    // pixels is expected at 24 for both pointer sizes, unlike the pointers above that move with P.
    EXPECT_EQ(offsetof(PictureCodecImage, pixels), 24u);
    EXPECT_EQ(offsetof(PictureCodecInterface, ReleaseImage), P);
    EXPECT_EQ(offsetof(PictureCodecInterface, DecodeFile), 2 * P);
    EXPECT_EQ(offsetof(PictureCodecInterface, DecodeMemory), 3 * P);
    EXPECT_EQ(offsetof(PictureCodecInterface, SetMessageFunction), 9 * P);
}

// The kit's tables: a version word, then the operations in the documented order.
TEST(SdkLayout, KitInterfaces) {
    EXPECT_EQ(offsetof(UserFilesInterface, GetUserDirectory), P);
    EXPECT_EQ(offsetof(UserFilesInterface, ReadUserFile), 4 * P);
    EXPECT_EQ(offsetof(UserFilesInterface, DeleteUserFile), 7 * P);
    // Seven operations follow the version slot, and DeleteUserFile in slot 7 is the last of them.
    // The gamepad table below has the same shape, ending with RumbleGamepad.
    EXPECT_EQ(sizeof(UserFilesInterface), 8 * P);
    EXPECT_EQ(offsetof(GamepadInterface, GetGamepadCount), P);
    EXPECT_EQ(offsetof(GamepadInterface, GetGamepadAxis), 5 * P);
    EXPECT_EQ(offsetof(GamepadInterface, RumbleGamepad), 7 * P);
    EXPECT_EQ(sizeof(GamepadInterface), 8 * P);
}

}  // namespace
