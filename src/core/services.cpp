// The services table, built once (its software drawing entries, rewritten whenever
// the host returns to software drawing, are video's). Also the thin services over the
// mixer and the text formatting wrappers.
#include "core/services.h"

#include <cstdarg>
#include <cstdio>

#include "audio/audio_services.h"
#include "base/host.h"
#include "base/log.h"
#include "files/files.h"
#include "gfx/gfx_services.h"
#include "input/input.h"
#include "net/net_services.h"
#include "video/software_services.h"
#include "video/video_services.h"

namespace {
// Fills the one core_interface table through which the game module calls the host, and implements
// the small sound, text and float drawing entries itself. BuildCoreInterface sets the fixed
// entries and fetches the mixer, while InstallSoftwareServices sets just the drawing group and one
// hook, so it can run again without touching the rest. Sound entries forward to the mixer table;
// text entries format into a stack buffer before they draw or measure. The drawing helpers go back
// through the table, so a replaced entry takes effect in them at once.
constexpr uint32_t kNoSound = 0xFFFFFFFFu;
// Both sizes include the terminating zero: vsnprintf cuts drawn text at 2047 characters and
// measured text at 1023.
constexpr int kDrawTextBytes = 2048;
constexpr int kMeasureTextBytes = 1024;
}  // namespace

extern "C" {

uint8_t AlwaysTrue(void) { return 1; }
void NoOp(void) {}

void SetMasterVolume(float volume) { mixer->MIXR_SetMasterVolume(volume); }

// Returns kNoSound when audio did not start or the entry is null; otherwise the mixer's result is
// passed on unchanged.
uint32_t PlaySound(SoundEntry* entry, float volume, float pan) {
    if (!host.audio_present || !entry) return kNoSound;
    // Deliberate: docs/deliberate-behaviours.md#playsound-never-loops
    return mixer->MIXR_PlaySample(entry->sample, volume, pan, 0);
}

void StopSound(uint32_t id) {
    if (host.audio_present) mixer->MIXR_StopChannel(id);
}

void SetSoundVolume(uint32_t id, float volume) { mixer->MIXR_SetVolume(id, volume); }

void SetSoundLoop(uint32_t id, uint8_t on) {
    if (host.audio_present) mixer->MIXR_SetLoop(id, on);
}

// Reduces the mixer's channel status to 0 or 1, so a caller cannot tell its non-zero states apart.
int32_t IsSoundPlaying(uint32_t id) { return mixer->MIXR_GetChannelStatus(id) != 0 ? 1 : 0; }

void FadeSound(uint32_t id, float target, float seconds) { mixer->MIXR_FadeChannel(id, target, seconds); }

// A null font or format draws nothing and returns 0; otherwise the result is that of
// DrawTextString.
int32_t DrawText(Font* font, int32_t x, int32_t y, const char* format, ...) {
    if (!font || !format) return 0;
    char text[kDrawTextBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return DrawTextString(font, x, y, text);
}

int32_t MeasureText(Font* font, const char* format, ...) {
    if (!font || !format) return 0;
    char text[kMeasureTextBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return MeasureTextString(font, text);
}

}  // extern "C"

CoreInterface* BuildCoreInterface() {
    CoreInterface& t = core_interface;
    t.version = QUOLA_CORE_VERSION;
    t.Log = Log;
    t.AlwaysTrue = AlwaysTrue;
    t.NoOp = NoOp;
    t.GetFps = GetFps;
    t.SetResourceBase = SetResourceBase;
    t.GetResourceBase = GetResourceBase;
    t.ReadKey = ReadKey;
    t.GetInputValue = GetInputValue;
    t.SetInputState = SetInputState;
    t.SetInputValue = SetInputValue;
    t.SelectCursor = SelectCursor;
    t.RegisterSound = RegisterSound;
    t.SaveFont = SaveFont;
    t.ReleaseBitmap = ReleaseBitmap;
    t.ReleaseBitmapPixels = ReleaseBitmapPixels;
    t.SelectFrame = SelectFrame;
    t.SetMasterVolume = SetMasterVolume;
    t.PlaySound = PlaySound;
    t.StopSound = StopSound;
    t.SetSoundVolume = SetSoundVolume;
    t.SetSoundLoop = SetSoundLoop;
    t.IsSoundPlaying = IsSoundPlaying;
    t.GetChanSound = GetChanSound;
    t.FadeSound = FadeSound;
    t.SetTextLayout = SetTextLayout;
    t.DrawText = DrawText;
    t.MeasureText = MeasureText;
    t.GetInterface = GetInterface;
    t.OpenFile = OpenFile;
    t.CloseFile = CloseFile;
    t.ReadChar = ReadChar;
    t.SeekFile = SeekFile;
    t.ReadBlock = ReadBlock;
    t.Quit = Quit;
    t.ValidateRegistry = ValidateRegistry;
    InstallDrawingBackend(software_backend);
    t.NET_StartServer = NET_StartServer;
    t.NET_ConnectServer = NET_ConnectServer;
    t.NET_CloseNet = NET_CloseNet;
    t.SendPacket = SendPacket;
    t.ReceivePacket = ReceivePacket;
    // The mixer table is there from the start, so the sound services never see null.
    mixer = GetMixrInterface();
    return &t;
}
