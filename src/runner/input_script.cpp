// Parsing of quola-run's input scripts: "FRAME EVENT ARGUMENTS" lines, '#' comments,
// key names and codes, characters, pointer positions. tap and click expand into a
// down at their frame and an up at the next.
#include "runner/input_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

// Turns script text into ScriptEvents line by line: ParseInputScript splits a line into words,
// checks the frame number, picks a branch by the lower-cased event word and leaves the arguments
// to the small parsers. The first bad line ends the parse; events of the lines before it are still
// in the output list then, so the list counts only when the result is true. A stable sort at the
// end puts the events in frame order, which InputInjector needs for its single forward pass.
struct KeyName {
    const char* name;
    int32_t code;
};

// Names beside the letters, digits and function keys.
const KeyName kKeyNames[] = {
    {"backspace", 0x08}, {"back", 0x08},      {"tab", 0x09},       {"enter", 0x0D},     {"return", 0x0D},
    {"shift", 0x10},     {"control", 0x11},   {"ctrl", 0x11},      {"alt", 0x12},       {"menu", 0x12},
    {"pause", 0x13},     {"capslock", 0x14},  {"capital", 0x14},   {"escape", 0x1B},    {"esc", 0x1B},
    {"space", 0x20},     {"pageup", 0x21},    {"prior", 0x21},     {"pagedown", 0x22},  {"next", 0x22},
    {"end", 0x23},       {"home", 0x24},      {"left", 0x25},      {"up", 0x26},        {"right", 0x27},
    {"down", 0x28},      {"insert", 0x2D},    {"delete", 0x2E},    {"launchmail", 0xB4},
};

// The scripted pad's buttons and axes, in the engine's (SDL's game-controller) order.
const char* const kPadButtons[] = {"a",         "b",          "x",           "y",        "back",
                                   "guide",     "start",      "leftstick",   "rightstick", "leftshoulder",
                                   "rightshoulder", "dpup",   "dpdown",      "dpleft",   "dpright"};
// The index found here becomes the event's code, so the order is part of the contract. The
// triggers must stay together at the end, since every axis from kFirstTriggerAxis on is parsed
// with the 0 to 1 range.
const char* const kPadAxes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
constexpr int32_t kFirstTriggerAxis = 4;   // lefttrigger

// The comparison is exact, so callers pass a lower-cased word; -1 means no match.
template <size_t N>
int32_t IndexOf(const char* const (&names)[N], const std::string& word) {
    for (size_t i = 0; i < N; ++i)
        if (word == names[i]) return static_cast<int32_t>(i);
    return -1;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A number as the script writes codes: decimal, or hex after 0x.
bool ParseCode(const std::string& word, int64_t min, int64_t max, int64_t& out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // The base is chosen here rather than by strtoll, so a leading zero does not mean octal: 010
    // is 10. A bare 0x stays decimal, stops at the x and is refused below.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const long long value = std::strtoll(word.c_str(), &end, hex ? 16 : 10);
    // errno catches numbers too large for long long, and *end catches trailing text such as 12a.
    // Both bounds are inclusive, and out is left alone on failure.
    if (errno != 0 || end == word.c_str() || *end != 0 || value < min || value > max) return false;
    out = value;
    return true;
}

bool ParseInt(const std::string& word, int32_t& out) {
    int64_t v = 0;
    if (!ParseCode(word, -32768, 32767, v)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParseButton(const std::string& word, int32_t& out) {
    const std::string w = Lower(word);
    if (w == "left") out = kButtonLeft;
    else if (w == "right") out = kButtonRight;
    else if (w == "middle") out = kButtonMiddle;
    else return false;
    return true;
}

// A pad axis value as the controller's -32768 .. 32767: a stick's -1 .. 1, or a trigger's
// 0 .. 1, which the controller mapping reads from the axis's whole range (-32768 is 0).
bool ParseAxisValue(const std::string& word, bool trigger, int32_t& out) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    const double low = trigger ? 0.0 : -1.0;
    // Written as a negated range test so that NaN, which strtod accepts, is refused too: its
    // comparisons are false. An empty word needs its own test, because strtod leaves *end at the
    // terminator for it.
    if (word.empty() || errno != 0 || *end != 0 || !(v >= low && v <= 1.0)) return false;
    // A trigger's 0, 0.5 and 1 become -32768, 0 and 32767. Sticks use two scales because the
    // 16-bit range is uneven: -1 gives -32768 and 1 gives 32767. The added half rounds to the
    // nearest step, as the cast cuts toward zero.
    if (trigger)
        out = static_cast<int32_t>(v * 65535.0 + 0.5) - 32768;
    else
        out = v < 0 ? static_cast<int32_t>(v * 32768.0 - 0.5) : static_cast<int32_t>(v * 32767.0 + 0.5);
    if (out < -32768) out = -32768;
    return true;
}

// A down or up event; a tap (or click) adds the release at the next frame.
void PushPress(std::vector<ScriptEvent>& out, ScriptEvent e, ScriptAction down, ScriptAction up, bool released,
               bool tap) {
    e.action = released ? up : down;
    out.push_back(e);
    if (!tap) return;
    // A tap at frame 10 leaves a down at 10 and an up at 11. The up may now stand before events of
    // later lines that belong to frame 10; the final sort puts that right. The frame is 64-bit, so
    // the step past INT32_MAX fits.
    e.action = up;
    ++e.frame;
    out.push_back(e);
}

// Reads the rest of the line after the event word (for text).
std::string RestAfter(const std::string& line, const std::string& word, size_t from) {
    // The word must be spelled as in the line, so callers pass w[1] and not its lower-cased form.
    // Blanks inside the rest are kept, those around it are dropped: a lone space therefore has to
    // be written as char 32.
    const size_t at = line.find(word, from);
    if (at == std::string::npos) return "";
    size_t start = at + word.size();
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    size_t stop = line.size();
    while (stop > start && (line[stop - 1] == ' ' || line[stop - 1] == '\t' || line[stop - 1] == '\r')) --stop;
    return line.substr(start, stop - start);
}

// UTF-8 to Latin-1 codes; false on a character outside Latin-1 or broken UTF-8.
bool Latin1Codes(const std::string& text, std::vector<int32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // Five bits come from the first byte and six from the second: C3 A9 gives (3 << 6) |
            // 0x29 = 0xE9.
            const int32_t cp = ((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            // Below 0x80 is an overlong form of an ASCII character; C4 80 gives 0x100, the first
            // code past Latin-1.
            if (cp < 0x80 || cp > 0xFF) return false;
            out.push_back(cp);
            i += 2;
        } else {
            // Reached by longer sequences, stray continuation bytes and a sequence cut off by the
            // end of the text. Codes read so far stay in out.
            return false;
        }
    }
    return true;
}

// A character argument: one character (UTF-8 within Latin-1) or a code.
bool ParseCharacter(const std::string& word, int32_t& out) {
    std::vector<int32_t> codes;
    // The character reading wins over the code: char 7 is the digit, code 55. Code 7 itself has to
    // be written 07 or 0x7.
    if (Latin1Codes(word, codes) && codes.size() == 1) {
        out = codes[0];
        return true;
    }
    int64_t v = 0;
    if (!ParseCode(word, 1, 255, v)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Only these words reach ParsePadEvent, whose last branch takes whatever is left as pad_axis. A
// name added here needs a branch of its own there.
const char* const kPadEvents[] = {"pad_connect", "pad_disconnect", "pad_down", "pad_up", "pad_tap", "pad_axis"};

// One of kPadEvents with its arguments after the pad's number. False with the reason in
// error.
bool ParsePadEvent(const std::string& event, const std::vector<std::string>& a, std::vector<ScriptEvent>& out,
                   ScriptEvent e, std::string& error) {
    if (event == "pad_connect" || event == "pad_disconnect") {
        if (!a.empty()) {
            error = event + " takes nothing but the pad's number";
            return false;
        }
        e.action = event == "pad_connect" ? ScriptAction::PadConnect : ScriptAction::PadDisconnect;
        out.push_back(e);
    } else if (event == "pad_down" || event == "pad_up" || event == "pad_tap") {
        if (a.size() != 1 || (e.code = IndexOf(kPadButtons, Lower(a[0]))) < 0) {
            error = event + " takes a pad button: a, b, x, y, back, guide, start, leftstick, rightstick, "
                            "leftshoulder, rightshoulder, dpup, dpdown, dpleft or dpright";
            return false;
        }
        PushPress(out, e, ScriptAction::PadButtonDown, ScriptAction::PadButtonUp, event == "pad_up",
                  event == "pad_tap");
    } else {  // pad_axis
        // The order of the tests matters: the count guards a[0] and a[1], and e.code must be set
        // before it decides which range the value is held to.
        if (a.size() != 2 || (e.code = IndexOf(kPadAxes, Lower(a[0]))) < 0 ||
            !ParseAxisValue(a[1], e.code >= kFirstTriggerAxis, e.x)) {
            error = "pad_axis takes an axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger) and a "
                    "value from -1 to 1 (0 to 1 for a trigger)";
            return false;
        }
        e.action = ScriptAction::PadAxis;
        out.push_back(e);
    }
    return true;
}

}  // namespace

int32_t ScriptKeyCode(const std::string& word) {
    // A single character names the key itself: a gives 0x41 and 5 gives 0x35. Code 5 needs the
    // longer form 05 or 0x5.
    if (word.size() == 1) {
        const auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(word[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
        return 0;
    }
    const std::string w = Lower(word);
    if (w.size() >= 2 && w[0] == 'f' && std::isdigit(static_cast<unsigned char>(w[1]))) {
        int64_t n = 0;
        // f1 gives 0x70, f12 gives 0x7B and f24 gives 0x87; f25 is unknown and does not fall
        // through to the names.
        if (ParseCode(w.substr(1), 1, 24, n)) return static_cast<int32_t>(0x70 + n - 1);
        return 0;
    }
    for (const KeyName& k : kKeyNames)
        if (w == k.name) return k.code;
    // Codes start at 1 because 0 is the answer for an unknown key.
    int64_t code = 0;
    if (ParseCode(word, 1, 255, code)) return static_cast<int32_t>(code);
    return 0;
}

bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    // Returns false so that a branch can report and leave in one statement. line_no is captured by
    // reference, so the message names the current line.
    auto fail = [&](const std::string& what) {
        error = "input script line " + std::to_string(line_no) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++line_no;
        std::string line = raw;
        const size_t hash = line.find('#');
        // A '#' after "char" or inside "text" is a character, not a comment.
        std::istringstream probe(line);
        // The event word has to be known before a comment is cut, since it decides whether a '#'
        // belongs to the argument.
        std::string f0, e0;
        probe >> f0 >> e0;
        const std::string e0l = Lower(e0);
        if (hash != std::string::npos && e0l != "text" && e0l != "char") line = line.substr(0, hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        // Still needed after the cut: a comment such as "# text follows" has text as its second
        // word and so was left whole.
        if (w[0][0] == '#') continue;
        int64_t frame = 0;
        if (!ParseCode(w[0], 1, INT32_MAX, frame) || w[0].rfind("0x", 0) == 0)
            return fail("the frame number must be a whole number from 1, not '" + w[0] + "'");
        if (w.size() < 2) return fail("an event is missing after the frame number");
        const std::string event = Lower(w[1]);
        ScriptEvent e;
        e.frame = frame;
        e.line = line_no;
        // At least two words are present here, so this cannot wrap. Branches that index w[2] and
        // beyond test args first.
        const size_t args = w.size() - 2;
        if (event == "key_down" || event == "key_up" || event == "tap") {
            if (args != 1) return fail(event + " takes one key");
            e.code = ScriptKeyCode(w[2]);
            if (e.code == 0) return fail("unknown key '" + w[2] + "'");
            PushPress(out, e, ScriptAction::KeyDown, ScriptAction::KeyUp, event == "key_up", event == "tap");
        } else if (event == "char") {
            // Taken from raw instead of the split words, which would lose runs of blanks. The
            // search starts behind the frame number.
            const std::string rest = RestAfter(raw, w[1], raw.find(w[0]) + w[0].size());
            if (rest.empty() || !ParseCharacter(rest, e.code)) return fail("char takes one character or a code 1..255");
            e.action = ScriptAction::Char;
            out.push_back(e);
        } else if (event == "text") {
            const std::string rest = RestAfter(raw, w[1], raw.find(w[0]) + w[0].size());
            std::vector<int32_t> codes;
            if (rest.empty()) return fail("text needs characters");
            if (!Latin1Codes(rest, codes)) return fail("text holds a character outside Latin-1");
            e.action = ScriptAction::Char;
            // Every character gets the same frame, and the stable sort keeps them in typing order.
            // No key downs or ups are made for them.
            for (int32_t c : codes) {
                e.code = c;
                out.push_back(e);
            }
        } else if (event == "move") {
            if (args != 2 || !ParseInt(w[2], e.x) || !ParseInt(w[3], e.y)) return fail("move takes X Y");
            e.action = ScriptAction::Move;
            e.has_point = true;
            out.push_back(e);
        } else if (event == "button_down" || event == "button_up" || event == "click") {
            if ((args != 1 && args != 3) || !ParseButton(w[2], e.code))
                return fail(event + " takes left, right or middle and optionally X Y");
            // Without X Y has_point stays false, and the injector uses the last pointer position.
            // With them, both halves of a click carry the point.
            if (args == 3) {
                if (!ParseInt(w[3], e.x) || !ParseInt(w[4], e.y)) return fail(event + ": X Y must be numbers");
                e.has_point = true;
            }
            PushPress(out, e, ScriptAction::ButtonDown, ScriptAction::ButtonUp, event == "button_up", event == "click");
        } else if (event == "wheel") {
            // ParseInt fills e.code before the later tests read it; negative notches are allowed.
            if ((args != 1 && args != 3) || !ParseInt(w[2], e.code) || e.code == 0 || e.code < -273 || e.code > 273)
                return fail("wheel takes a number of notches (not 0, at most 273 either way) and optionally X Y");
            if (args == 3) {
                if (!ParseInt(w[3], e.x) || !ParseInt(w[4], e.y)) return fail("wheel: X Y must be numbers");
                e.has_point = true;
            }
            e.action = ScriptAction::Wheel;
            out.push_back(e);
        } else if (IndexOf(kPadEvents, event) >= 0) {
            // An optional pad number first; without it the line is pad 0's.
            std::vector<std::string> a(w.begin() + 2, w.end());
            int64_t pad = 0;
            // No button or axis name starts with a digit, so a leading digit can only be the pad's
            // number: "pad_tap 1 a" is pad 1, "pad_tap a" is pad 0.
            if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0][0]))) {
                // The length test refuses spellings ParseCode would take, such as 00 or 0x1.
                if (!ParseCode(a[0], 0, kScriptPads - 1, pad) || a[0].size() > 1)
                    return fail(event + ": the pad's number is 0 to " + std::to_string(kScriptPads - 1) + ", not '" +
                                a[0] + "'");
                a.erase(a.begin());
            }
            e.pad = static_cast<int32_t>(pad);
            // fail builds the whole message before assigning it, so error can be both its argument
            // and its target.
            if (!ParsePadEvent(event, a, out, e, error)) return fail(error);
        } else {
            return fail("unknown event '" + w[1] + "'");
        }
    }
    // Stability keeps file order within a frame, so a Shift down written before a key down stays
    // before it. Two taps at frame 10 come out as both downs, then both ups at 11.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}
