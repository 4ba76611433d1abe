// The command line of quola-run and its --help text (which also documents the input
// script format). Values are checked strictly: a number must be a whole number in range.
#include "runner/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

// Turns the argument list into a RunOptions in one pass from left to right, then checks the
// combinations that no single option can judge. Branches of ParseRunOptions fetch their value
// through the local take and flag helpers and hand the text to a small Parse function, which
// answers only true or false; the branch words the error itself. CaptureWanted is asked later,
// frame by frame, and relies on the order ParseFrameList leaves. The help text repeats by hand the
// ranges and defaults the code enforces, so the two have to be changed together.
const char kRunnerHelp[] =
    "Usage: quola-run [options] GAME-FOLDER\n"
    "Runs the game module GAME-FOLDER/prog.dll in the Quola engine, as the quola\n"
    "program does, but under control: for a number of frames, with scripted input,\n"
    "capturing frames and sound and comparing frames with golden images.\n"
    "The game runs with GAME-FOLDER as its current directory (quola.ini, logs/);\n"
    "the paths given to the options are taken from where quola-run was started.\n"
    "\n"
    "Running:\n"
    "  --frames N           stop after frame N, in order, as the module's Quit would\n"
    "                       (its Shutdown runs); a module that quits earlier ends the run\n"
    "  --until-quit         run until the module calls Quit (the default)\n"
    "  --timeout SECONDS    end the run after SECONDS, exit status 3: in order after the\n"
    "                       frame then running (Shutdown runs, captures are kept); a run\n"
    "                       whose frame loop is stuck is ended at once 5 s later\n"
    "  --frame-time MS      hand every frame exactly MS milliseconds (1..1000) as its\n"
    "                       elapsed time, so that animations driven by it repeat exactly\n"
    "  --fast               run frames one after the other without waiting for real\n"
    "                       time: the engine's clock advances by the frame time (the\n"
    "                       --frame-time, else the module's frame period) per frame,\n"
    "                       the mixer is updated and the sound rendered in step with\n"
    "                       it (--audio-out then needs no real-time sound driver)\n"
    "  --video software|auto  software: never OpenGL (the module's use_3d is cleared);\n"
    "                       auto: as the module asks and quola.ini allows (the default)\n"
    "  --window-size WxH    open the game's window with a client area of W x H pixels\n"
    "                       (the frame scaled into it by quola.ini's scale_mode);\n"
    "                       captures and goldens stay the game's own frame\n"
    "  --headless           no display needed: unless DISPLAY or WAYLAND_DISPLAY is set\n"
    "                       (or SDL_VIDEODRIVER), SDL_VIDEODRIVER becomes 'dummy' with\n"
    "                       --video software and 'offscreen' (OpenGL through EGL)\n"
    "                       otherwise (on Windows: 'dummy' with --video software,\n"
    "                       the desktop otherwise); sound goes to SDL's 'dummy' driver\n"
    "                       unless --audio-out or SDL_AUDIODRIVER says otherwise\n"
    "\n"
    "Input:\n"
    "  --input FILE         inject the events of a scripted input file (below)\n"
    "\n"
    "Capture and comparison:\n"
    "  --capture-every K    capture frames K, 2K, 3K, ...\n"
    "  --capture-frames LIST  capture the frames of a comma-separated list (1,5,9)\n"
    "  --out DIR            write captured frames to DIR as frame_NNNNNN.png (frame\n"
    "                       number in six digits); DIR is created when missing\n"
    "  --golden DIR         compare every captured frame with DIR/frame_NNNNNN.png;\n"
    "                       without a --capture option, the frames that have a golden\n"
    "                       image in DIR are captured; a missing golden is a difference;\n"
    "                       a frame that differs gets frame_NNNNNN.diff.png (changed\n"
    "                       pixels in red on a dimmed golden) beside it in the --out\n"
    "                       DIR, or in GAME-FOLDER/golden-diff with the frame itself\n"
    "  --tolerance N        allow N (0..255) per colour channel (default 0: exact)\n"
    "  --audio-out FILE     write the mixed sound output as a 16-bit stereo WAV file:\n"
    "                       the sound device runs on SDL's 'disk' driver, paced in real\n"
    "                       time (with --fast: rendered by quola-run frame by frame),\n"
    "                       and its raw output (FILE.raw while running) becomes the\n"
    "                       WAV when the run ends\n"
    "\n"
    "Frames are counted from 1; frame N is the N-th call of the module's Frame. A frame\n"
    "is captured after it is drawn, from the engine's frame buffer (red, green and blue;\n"
    "alpha is not part of the picture: PNGs are written opaque and compared on colour).\n"
    "\n"
    "Input script: one event per line, '#' starts a comment, blank lines are skipped.\n"
    "  FRAME EVENT ARGUMENTS\n"
    "The events of frame F reach the module (its Event callback and the input states)\n"
    "before its Frame call number F, in the order of the file.\n"
    "  F key_down KEY       a key goes down        F key_up KEY    it comes up\n"
    "  F tap KEY            down at F, up at F+1 (a key polled in Frame sees it)\n"
    "  F char C             a character: one character, or a code (65, 0x41)\n"
    "  F text WORDS...      one character event per character of the rest of the line\n"
    "                       (in char and text lines '#' is a character, not a comment)\n"
    "  F move X Y           the pointer to X, Y in the window's client area (game\n"
    "                       pixels while the window has the video mode's size)\n"
    "  F button_down B [X Y]  B is left, right or middle; at X Y the pointer moves there\n"
    "                       first; without them the button acts where the pointer is\n"
    "  F button_up B [X Y]\n"
    "  F click B [X Y]      down at F, up at F+1\n"
    "  F wheel N [X Y]      N notches (positive: away from the user; 120 per notch)\n"
    "  F pad_connect        the scripted game controller is plugged in (a virtual pad\n"
    "                       the module's Gamepad table sees as a real one)\n"
    "  F pad_disconnect     it is unplugged\n"
    "  F pad_down BUTTON    a pad button goes down     F pad_up BUTTON   it comes up\n"
    "  F pad_tap BUTTON     down at F, up at F+1\n"
    "  F pad_axis AXIS V    an axis to V: sticks -1 .. 1 (x right, y down), triggers 0 .. 1\n"
    "BUTTON is a, b, x, y, back, guide, start, leftstick, rightstick, leftshoulder,\n"
    "rightshoulder, dpup, dpdown, dpleft or dpright; AXIS is leftx, lefty, rightx, righty,\n"
    "lefttrigger or righttrigger (case ignored).\n"
    "KEY is a name (A..Z, 0..9, F1..F24, Escape, Enter, Space, Tab, Backspace, Left,\n"
    "Right, Up, Down, Home, End, PageUp, PageDown, Insert, Delete, Shift, Control, Alt,\n"
    "CapsLock, Pause, LaunchMail; case ignored) or a virtual-key code 1..255 written\n"
    "with two or more digits (65) or in hex (0x41). Keys give no characters: script\n"
    "them with char or text (Enter, Escape, Tab and Backspace do give theirs, as a\n"
    "keyboard does). While Alt is down (without Control) keys go as system keys.\n"
    "\n"
    "Exit status: 0 the run ended as asked and every comparison passed; 1 bad command\n"
    "line or input script; 2 the module or the engine did not start (or Init failed);\n"
    "3 timeout; 4 a frame differs from its golden; 5 a frame or the sound could not be\n"
    "captured or written; 6 the session crashed or was killed by a signal: the report\n"
    "names the signal, where it struck (the module's Init, Frame, Event or Shutdown, or\n"
    "the host), the last frame reached and the game's log files. A short report goes to\n"
    "standard output.\n"
    "\n"
    "Example:\n"
    "  quola-run --headless --video software --frames 120 --frame-time 16 \\\n"
    "            --input keys.txt --capture-every 30 --out shots --golden golden mygame\n";

namespace {

// Writes out only on success, so a caller's default survives a refused text. "12x" and "12.5" fail
// because strtoll stops before the end of the string; leading blanks and a plus sign are accepted
// by strtoll itself.
bool ParseWhole(const std::string& text, int64_t min, int64_t max, int64_t& out) {
    if (text.empty()) return false;
    // strtoll reports overflow only through errno and never clears it, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // end still at the start means no digits were found; anything but the terminator at end means
    // text follows the number.
    if (errno != 0 || end == text.c_str() || *end != 0) return false;
    if (value < min || value > max) return false;
    out = value;
    return true;
}

// Takes fractions and exponents, such as 0.5 or 1e3. strtod also reads "inf" and "nan" without
// setting errno, hence the isfinite test.
bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != 0 || !std::isfinite(value)) return false;
    // 0 is refused because a timeout of 0.0 stands for no limit. The upper bound, about eleven and
    // a half days, also keeps the watchdog's conversion to clock ticks far from overflow.
    if (value <= 0.0 || value > 1.0e6) return false;
    out = value;
    return true;
}

// "9,1,5,5" becomes 1, 5, 9. One bad item refuses the whole list, and out may then hold the items
// read before it.
bool ParseFrameList(const std::string& text, std::vector<int64_t>& out) {
    out.clear();
    size_t at = 0;
    // The test is <= so that a trailing comma gives one more, empty item: for "1,5," at reaches 4,
    // the size, and ParseWhole refuses the empty text.
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        int64_t frame = 0;
        if (!ParseWhole(item, 1, INT32_MAX, frame)) return false;
        out.push_back(frame);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // unique drops only equal neighbours, so the sort has to come first; CaptureWanted's binary
    // search needs the same order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return !out.empty();
}

}  // namespace

// The two capture options add up: with every 30 and the list 1,5, frames 1, 5, 30 and 60 are
// wanted. The test for capture_every above 0 also guards the remainder against division by zero.
bool RunOptions::CaptureWanted(int64_t frame) const {
    if (capture_every > 0 && frame % capture_every == 0) return true;
    return std::binary_search(capture_frames.begin(), capture_frames.end(), frame);
}

namespace {

// "WIDTHxHEIGHT", each a plain decimal 1..16384.
bool ParseWindowSize(const std::string& text, int32_t& width, int32_t& height) {
    // Splits at the first lower-case x. In "640x480x2" the second part is "480x2", which the digit
    // check refuses.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](const std::string& part, int32_t& out) {
        // stol throws on text without digits and on overflow; allowing digits only, and at most
        // five of them, rules out both. It also refuses signs and blanks, which ParseWhole would
        // let through.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        const long n = std::stol(part);
        if (n < 1 || n > 16384) return false;
        out = static_cast<int32_t>(n);
        return true;
    };
    // The width is stored before the height is examined, so "800x0" returns false with width
    // already 800. The caller has to drop the result on false, as ParseRunOptions does.
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

}  // namespace

// Stops at the first error, and out is then only partly filled, so it is meant for use after Run
// alone. When an option with a value is repeated, the last one wins: --frames 10 --frames 20 runs
// 20 frames.
ParseOutcome ParseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error) {
    // A caller may pass a used object; nothing from an earlier parse carries over into the checks
    // at the end.
    out = RunOptions{};
    bool frames_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_value = false;
        // Only arguments with two leading dashes are split, so a folder named a=b stays whole. The
        // split is at the first '=': --out=a=b gives the value a=b, and --out= gives a value that
        // is present but empty.
        if (name.rfind("--", 0) == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                has_value = true;
            }
        }
        // Captures i by reference: taking the next argument moves the loop past it. That argument
        // is taken whatever it looks like, so "--input --fast" names an input file called --fast.
        auto take = [&](std::string& dest) {
            if (has_value) {
                dest = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            dest = args[++i];
            return true;
        };
        // Judges by has_value rather than by the text, so "--fast=" is refused as well.
        auto flag = [&]() {
            if (has_value) error = name + " takes no value";
            return !has_value;
        };
        std::string v;
        if (name == "--help" || name == "-h") {
            // Leaves before the final checks, so --help works without a game folder. A bad
            // argument standing before it is still reported as an error.
            return ParseOutcome::Help;
        } else if (name == "--frames") {
            if (!take(v)) return ParseOutcome::Error;
            // The minimum of 1 keeps 0 free for its meaning in RunOptions, running until the
            // module quits.
            if (!ParseWhole(v, 1, INT32_MAX, out.frames)) {
                error = "--frames needs a whole number from 1, not '" + v + "'";
                return ParseOutcome::Error;
            }
            frames_given = true;
        } else if (name == "--until-quit") {
            if (!flag()) return ParseOutcome::Error;
            out.until_quit = true;
        } else if (name == "--timeout") {
            if (!take(v)) return ParseOutcome::Error;
            if (!ParseSeconds(v, out.timeout_seconds)) {
                error = "--timeout needs a number of seconds above 0, not '" + v + "'";
                return ParseOutcome::Error;
            }
        } else if (name == "--frame-time") {
            if (!take(v)) return ParseOutcome::Error;
            // Read as 64 bits and narrowed only after the range check, so the cast cannot lose
            // anything.
            int64_t ms = 0;
            if (!ParseWhole(v, 1, 1000, ms)) {
                error = "--frame-time needs milliseconds from 1 to 1000, not '" + v + "'";
                return ParseOutcome::Error;
            }
            out.frame_time_ms = static_cast<uint32_t>(ms);
        } else if (name == "--input") {
            // The path is stored as typed; nothing here looks whether the file exists.
            if (!take(out.input_file)) return ParseOutcome::Error;
        } else if (name == "--capture-every") {
            if (!take(v)) return ParseOutcome::Error;
            if (!ParseWhole(v, 1, INT32_MAX, out.capture_every)) {
                error = "--capture-every needs a whole number from 1, not '" + v + "'";
                return ParseOutcome::Error;
            }
        } else if (name == "--capture-frames") {
            if (!take(v)) return ParseOutcome::Error;
            // A second --capture-frames replaces the first list instead of adding to it, because
            // ParseFrameList starts by clearing.
            if (!ParseFrameList(v, out.capture_frames)) {
                error = "--capture-frames needs frame numbers from 1 separated by commas, not '" + v + "'";
                return ParseOutcome::Error;
            }
        } else if (name == "--out") {
            if (!take(out.out_dir)) return ParseOutcome::Error;
        } else if (name == "--audio-out") {
            if (!take(out.audio_out)) return ParseOutcome::Error;
        } else if (name == "--golden") {
            if (!take(out.golden_dir)) return ParseOutcome::Error;
        } else if (name == "--tolerance") {
            if (!take(v)) return ParseOutcome::Error;
            int64_t t = 0;
            if (!ParseWhole(v, 0, 255, t)) {
                error = "--tolerance needs a whole number from 0 to 255, not '" + v + "'";
                return ParseOutcome::Error;
            }
            out.tolerance = static_cast<int32_t>(t);
        } else if (name == "--video") {
            if (!take(v)) return ParseOutcome::Error;
            if (v == "software") out.video = VideoChoice::Software;
            else if (v == "auto") out.video = VideoChoice::Auto;
            else {
                error = "--video is software or auto, not '" + v + "'";
                return ParseOutcome::Error;
            }
        } else if (name == "--fast") {
            if (!flag()) return ParseOutcome::Error;
            out.fast = true;
        } else if (name == "--window-size") {
            if (!take(v)) return ParseOutcome::Error;
            if (!ParseWindowSize(v, out.window_width, out.window_height)) {
                error = "--window-size needs WIDTHxHEIGHT, each 1 to 16384 pixels, not '" + v + "'";
                return ParseOutcome::Error;
            }
        } else if (name == "--headless") {
            if (!flag()) return ParseOutcome::Error;
            out.headless = true;
        } else if (name.size() > 1 && name[0] == '-') {
            // Catches whatever begins with a dash and matched no branch above, so a folder called
            // -x has to be given as ./-x. A lone "-" is too short for this test and counts as the
            // folder.
            error = "unknown option " + name;
            return ParseOutcome::Error;
        } else {
            // An empty game_folder means none was seen yet. An empty argument therefore passes
            // here and ends in the "no game folder given" error below.
            if (!out.game_folder.empty()) {
                error = "one game folder only (got '" + out.game_folder + "' and '" + name + "')";
                return ParseOutcome::Error;
            }
            out.game_folder = args[i];
        }
    }
    // These checks wait until the loop is over because options may come in any order.
    if (out.game_folder.empty()) {
        error = "no game folder given";
        return ParseOutcome::Error;
    }
    // --until-quit changes nothing else in the parsed result, since frames is 0 by default; the
    // flag exists to expose this contradiction.
    if (frames_given && out.until_quit) {
        error = "--frames and --until-quit exclude each other";
        return ParseOutcome::Error;
    }
    // A selected frame must be written or compared, or capturing it would have no result. --golden
    // without a capture option passes here with nothing selected.
    if (out.CapturesSelected() && out.out_dir.empty() && out.golden_dir.empty()) {
        error = "captured frames need --out DIR or --golden DIR";
        return ParseOutcome::Error;
    }
    // An explicit --tolerance 0 looks the same as the default and is accepted without --golden.
    if (out.tolerance != 0 && out.golden_dir.empty()) {
        error = "--tolerance only applies with --golden";
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}

// Knows the Windows forms on every platform. "C:\logs" is full, while "C:logs" is not, as it
// depends on the drive's current directory.
bool IsFullPath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    // The cast is needed because isalpha is undefined for negative char values, which bytes above
    // 127 can be.
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

// "mygame" and "logs/a.txt" give "mygame/logs/a.txt"; "/tmp/a.txt" comes back unchanged.
std::string InGameFolder(const std::string& game_folder, const std::string& name) {
    return IsFullPath(name) ? name : game_folder + "/" + name;
}
