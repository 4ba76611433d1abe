// quola.ini, the log file number and the shared line reader.
#include "base/config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/output_folder.h"
#include "sys/fs.h"

// Fills the process-wide settings from a text file: everything is first reset to its defaults,
// then each line is cut at its line ending and handed to the line parser. The parser picks a
// setting by searching the line for a key, the table's five first and the separately checked ones
// after, then scans the value from the line's start. A value that cannot be used leaves the
// setting as it was, so a bad line costs only itself. Two further helpers, the line reader and the
// choice of a log number, do not touch the settings.
Config config;

namespace {

// One table row: format is scanned into a char when is_char is set and into an int otherwise, so
// its conversion must be %c or %d to match.
struct ConfigKey {
    const char* key;
    const char* format;
    int32_t Config::*field;
    bool is_char;
};

// Searched in this order; the first key found anywhere in a line selects its format.
const ConfigKey kKeys[] = {
    {"enable_console", "enable_console %d", &Config::enable_console, false},
    {"console_toggle_key", "console_toggle_key %c", &Config::console_toggle_key, true},
    {"log_to_file", "log_to_file %d", &Config::log_to_file, false},
    {"developer_mode", "developer_mode %d", &Config::developer_mode, false},
    {"allow_3d_acceleration", "allow_3d_acceleration %d", &Config::allow_3d_acceleration, false},
};

constexpr const char* kFeedbackKey = "feedback_server";
constexpr int64_t kMaxConfigFileBytes = 1 << 20;

// Searched after the five integer keys, so their lines read as before.
void ParseFeedbackServer(Config& cfg, const char* line) {
    // Sized like the field it ends up in, and %31s leaves room for the terminating zero, so the
    // later copy cannot be cut short. Both depend on the field staying 32 bytes.
    char value[sizeof cfg.feedback_server] = "";
    if (std::sscanf(line, "feedback_server %31s", value) != 1) return;
    if (!IsIpv4WithPort(value)) {
        Log("WARNING: quola.ini: feedback_server '%s' is not an IPv4 address with a port; keeping '%s'\n", value,
            cfg.feedback_server);
        return;
    }
    std::snprintf(cfg.feedback_server, sizeof cfg.feedback_server, "%s", value);
}

constexpr const char* kScreenshotKey = "screenshot_key";

void ParseScreenshotKey(Config& cfg, const char* line) {
    char value[16] = "";
    if (std::sscanf(line, "screenshot_key %15s", value) != 1) return;
    const int32_t key = ParseKeySetting(value);
    if (key < 0) {
        Log("WARNING: quola.ini: screenshot_key '%s' is not a key (F1..F24, PrintScreen, none or a code 0..255); "
            "keeping %d\n", value, cfg.screenshot_key);
        return;
    }
    cfg.screenshot_key = key;
}

constexpr const char* kMaxLogFileBytesKey = "max_log_file_bytes";

void ParseMaxLogFileBytes(Config& cfg, const char* line) {
    char value[32] = "";
    if (std::sscanf(line, "max_log_file_bytes %31s", value) != 1) return;
    char* end = nullptr;
    errno = 0;
    const long long bytes = std::strtoll(value, &end, 10);
    // The first-digit test turns away signs, so no negative limit gets through. The end test turns
    // away suffixes: "16M" stops at the M and is refused.
    if (value[0] < '0' || value[0] > '9' || *end != 0 || errno == ERANGE) {
        Log("WARNING: quola.ini: max_log_file_bytes '%s' is not a number of bytes (0 for no limit); keeping %lld\n",
            value, static_cast<long long>(cfg.max_log_file_bytes));
        return;
    }
    cfg.max_log_file_bytes = bytes;
}

// An image limit: a whole number from 1; above most it is cut to most.
void ParseImageLimit(const char* line, const char* key, const char* unit, int32_t most, int32_t& field) {
    const size_t length = std::strlen(key);
    char value[32] = "";
    if (std::strncmp(line, key, length) != 0 || std::sscanf(line + length, " %31s", value) != 1) return;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(value, &end, 10);
    if (value[0] < '0' || value[0] > '9' || *end != 0 || number < 1) {
        Log("WARNING: quola.ini: %s '%s' is not a number of %s from 1; keeping %d\n", key, value, unit, field);
        return;
    }
    // Too large is cut rather than refused: max_image_memory 2000000 becomes 1048576. Numbers past
    // 64 bits come back from strtoll as its largest value and take this path too.
    if (number > most || errno == ERANGE) {
        Log("WARNING: quola.ini: %s '%s' is above the most of %d %s; using %d\n", key, value, most, unit, most);
        field = most;
        return;
    }
    field = static_cast<int32_t>(number);
}

// window_scale: a whole number 0..kMaxWindowScale.
void ParseWindowScale(Config& cfg, const char* line) {
    char value[32] = "";
    if (std::sscanf(line, "window_scale %31s", value) != 1) return;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    // No errno check is needed: strtol returns its largest value on overflow, which is above the
    // maximum anyway.
    if (value[0] < '0' || value[0] > '9' || *end != 0 || n > kMaxWindowScale) {
        Log("WARNING: quola.ini: window_scale '%s' is not 0 (automatic), 1 (the game's size) or a multiple up to %d; "
            "keeping %d\n", value, kMaxWindowScale, cfg.window_scale);
        return;
    }
    cfg.window_scale = static_cast<int32_t>(n);
}

void ParseScaleMode(Config& cfg, const char* line) {
    char value[32] = "";
    if (std::sscanf(line, "scale_mode %31s", value) != 1) return;
    if (std::strcmp(value, "integer") == 0) cfg.scale_mode = 0;
    else if (std::strcmp(value, "fit") == 0) cfg.scale_mode = 1;
    else
        Log("WARNING: quola.ini: scale_mode '%s' is neither 'integer' nor 'fit'; keeping '%s'\n", value,
            cfg.scale_mode ? "fit" : "integer");
}

void ParseScreenshotScaled(Config& cfg, const char* line) {
    char value[32] = "";
    if (std::sscanf(line, "screenshot_scaled %31s", value) != 1) return;
    // Compared as whole text, so "01" or "1x" is refused.
    if (std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0) {
        cfg.screenshot_scaled = value[0] - '0';
        return;
    }
    Log("WARNING: quola.ini: screenshot_scaled '%s' is neither 0 (the game's frame) nor 1 (what the window shows); "
        "keeping %d\n", value, cfg.screenshot_scaled);
}

// Digits only, at most max_digits of them, value at most max_value; advances p.
bool ReadNumber(const char*& p, int max_digits, long max_value, long& out) {
    int digits = 0;
    out = 0;
    while (*p >= '0' && *p <= '9') {
        // Counted before the digit is added, so with the five digits used for a port the sum stays
        // at 99999 or less and cannot overflow a long.
        if (++digits > max_digits) return false;
        out = out * 10 + (*p++ - '0');
    }
    return digits > 0 && out <= max_value;
}

}  // namespace

bool IsIpv4WithPort(const char* text) {
    if (!text) return false;
    const char* p = text;
    long part = 0;
    for (int i = 0; i < 4; ++i) {
        if (!ReadNumber(p, 3, 255, part)) return false;
        // At the end of the text the zero matches neither separator, so the function returns
        // before anything past it is read.
        if (*p++ != (i < 3 ? '.' : ':')) return false;
    }
    long port = 0;
    return ReadNumber(p, 5, 65535, port) && port >= 1 && *p == 0;
}

int32_t ParseKeySetting(const char* text) {
    if (!text || !*text) return -1;
    if (std::strcmp(text, "none") == 0) return 0;
    if (std::strcmp(text, "PrintScreen") == 0) return 0x2C;
    char* end = nullptr;
    // Requiring 1 to 9 after the F keeps out "F0" and signs, which strtol would accept.
    if ((text[0] == 'F' || text[0] == 'f') && text[1] >= '1' && text[1] <= '9') {
        const long n = std::strtol(text + 1, &end, 10);
        // The function keys have consecutive codes: F12 gives 0x70 + 12 - 1 = 0x7B, the default
        // screenshot key.
        if (*end == 0 && n >= 1 && n <= 24) return static_cast<int32_t>(0x70 + n - 1);
        return -1;
    }
    if (text[0] < '0' || text[0] > '9') return -1;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const long code = std::strtol(hex ? text + 2 : text, &end, hex ? 16 : 10);
    // A bare "0x" has no digits, and strtol would report it as 0, which means no key.
    if (hex && end == text + 2) return -1;
    // The negative test matters for hex: in "0x-5" the sign comes after the checked first digit.
    if (*end != 0 || code < 0 || code > 255) return -1;
    return static_cast<int32_t>(code);
}

// A line such as "window_scale 2 log_to_file 1" selects log_to_file, whose scan fails at the first
// word, so neither setting changes and nothing is logged.
void ParseConfigLine(Config& cfg, const char* line) {
    for (const ConfigKey& k : kKeys) {
        // Deliberate: docs/deliberate-behaviours.md#one-key-per-line
        if (!std::strstr(line, k.key)) continue;
        // Parsed from the line's first character: the key must open the line.
        if (k.is_char) {
            char c = 0;
            // Takes one character, not a number: "console_toggle_key 96" stores the code of '9',
            // 57. The cast keeps characters above 127 from turning negative.
            if (std::sscanf(line, k.format, &c) == 1) cfg.*k.field = static_cast<unsigned char>(c);
        } else {
            int v = 0;
            if (std::sscanf(line, k.format, &v) == 1) cfg.*k.field = v;
        }
        return;  // one key per line
    }
    // These parsers also scan from the first character, so an indented or commented-out key is
    // passed over without a warning.
    if (std::strstr(line, kFeedbackKey)) ParseFeedbackServer(cfg, line);
    else if (std::strstr(line, kScreenshotKey)) ParseScreenshotKey(cfg, line);
    else if (std::strstr(line, kMaxLogFileBytesKey)) ParseMaxLogFileBytes(cfg, line);
    else if (std::strstr(line, "max_image_pixels"))
        ParseImageLimit(line, "max_image_pixels", "pixels", kMaxImagePixelsSetting, cfg.max_image_pixels);
    else if (std::strstr(line, "max_image_memory"))
        ParseImageLimit(line, "max_image_memory", "MiB", 1 << 20, cfg.max_image_memory);
    else if (std::strstr(line, "window_scale")) ParseWindowScale(cfg, line);
    else if (std::strstr(line, "scale_mode")) ParseScaleMode(cfg, line);
    else if (std::strstr(line, "screenshot_scaled")) ParseScreenshotScaled(cfg, line);
}

void ReadConfigFrom(const char* path) {
    // Settings from an earlier read do not survive, even when the file cannot be opened.
    config = Config{};
    // A FIFO, device or directory in its place is refused without blocking, and so is a
    // file far larger than any configuration: the defaults stay.
    std::string reason;
    FILE* f = SysOpenInputFile(path, "rt", kMaxConfigFileBytes, nullptr, &reason);
    if (!f) {
        // A missing file is normal and passes silently; only one that exists but is refused is
        // logged.
        if (!SysPathIsMissing(path)) Log("WARNING: %s refused: %s; using the defaults\n", path, reason.c_str());
        return;
    }
    char line[512];
    while (ReadLine(line, f)) ParseConfigLine(config, line);
    std::fclose(f);
}

void ReadConfig() { ReadConfigFrom("quola.ini"); }

bool ReadLine(char* buffer, FILE* stream) {
    // A longer line is not dropped: its remainder comes back from the next call as a line of its
    // own.
    if (!std::fgets(buffer, 511, stream)) return false;
    // For a CR LF ending, cutting at the CR removes both characters.
    char* cut = std::strchr(buffer, '\r');
    if (!cut) cut = std::strchr(buffer, '\n');
    if (cut) *cut = 0;
    return true;
}

int32_t ChooseLogNumber() {
    char name[32];
    for (int32_t n = 1; n < 16000; ++n) {
        std::snprintf(name, sizeof name, "logs/quo_%.4d.log", n);
        // A number is free when nothing stands at its name. Not opened: a FIFO there
        // would block the start-up, and an unreadable file is still not ours to append to.
        if (SysPathIsMissing(OutputPath(name).c_str())) return n;
    }
    // Returned without a look at the disk, so a log already standing at this number is appended
    // to.
    return 16000;
}
