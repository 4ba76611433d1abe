// quola.ini: integer settings, each read by its own line format, and the feedback
// server's address ("IPv4:port").
#pragma once
#include <cstdint>
#include <cstdio>

inline constexpr int64_t kDefaultMaxLogFileBytes = 16 * 1024 * 1024;
inline constexpr int32_t kDefaultMaxImagePixels = 1 << 26;
inline constexpr int32_t kMaxImagePixelsSetting = 1 << 28;
inline constexpr int32_t kDefaultMaxImageMemoryMib = 1024;
inline constexpr int32_t kMaxWindowScale = 16;

struct Config {
    int32_t enable_console = 0;
    int32_t console_toggle_key = 0;
    int32_t log_to_file = 0;
    int32_t developer_mode = 0;
    int32_t allow_3d_acceleration = 1;
    // The virtual-key code that writes a screenshot (F12); 0: none.
    int32_t screenshot_key = 0x7B;
    // The most bytes of log lines one run writes to its log file; then one line says
    // logging to the file stopped. 0: no limit.
    int64_t max_log_file_bytes = kDefaultMaxLogFileBytes;
    // The most pixels one decoded image may hold (2^26 by default, at most 2^28), and the
    // most memory, in MiB, that all decoded images held together may take.
    int32_t max_image_pixels = kDefaultMaxImagePixels;
    int32_t max_image_memory = kDefaultMaxImageMemoryMib;
    // The window's first size: 0 automatic (the largest whole multiple of the game's size
    // that fits 85 % of the desktop), 1 the game's size, N a multiple of it.
    int32_t window_scale = 0;
    // How the frame fills the window and the screen: 0 integer (whole multiples, bars,
    // nearest neighbour), 1 fit (the largest aspect-keeping size, linear filtering).
    int32_t scale_mode = 0;
    // Non-zero: screenshots are what the window shows, not the game's own frame.
    int32_t screenshot_scaled = 0;
    // Where the feedback form sends its report: a dotted IPv4 address, a colon, a port.
    char feedback_server[32] = "127.0.0.1:53000";
};
extern Config config;

void ReadConfig();                       // defaults, then "quola.ini" in the current directory
void ReadConfigFrom(const char* path);   // the same for any file (tests, tools)
// Parses one configuration line into cfg by the substring-then-parse rule. A
// feedback_server value that is not "IPv4:port" is logged and the setting kept.
void ParseConfigLine(Config& cfg, const char* line);
// True for "a.b.c.d:port": four decimal parts 0..255, a port 1..65535, nothing else.
bool IsIpv4WithPort(const char* text);
// A key for screenshot_key: F1..F24, PrintScreen, none, or a virtual-key code 0..255 in
// decimal or 0x hex; -1 when the text names none.
int32_t ParseKeySetting(const char* text);
// One text line of at most 510 characters, cut at its first CR, else its first LF.
bool ReadLine(char* buffer /* >= 512 bytes */, FILE* stream);
// First N from 1 below 16000 for which nothing stands at "logs/quo_%.4d.log" in the
// output folder; else 16000.
int32_t ChooseLogNumber();
