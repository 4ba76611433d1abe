// The scripted input file of quola-run: timed key, character, pointer, button and
// wheel events and the events of scripted pads, parsed into a list sorted by frame
// (file order within a frame).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class ScriptAction { KeyDown, KeyUp, Char, Move, ButtonDown, ButtonUp, Wheel,
                          PadConnect, PadDisconnect, PadButtonDown, PadButtonUp, PadAxis };

enum ScriptButton : int32_t { kButtonLeft = 0, kButtonRight = 1, kButtonMiddle = 2 };

struct ScriptEvent {
    int64_t frame = 0;       // delivered before the module's Frame call of this number (from 1)
    ScriptAction action = ScriptAction::KeyDown;
    int32_t code = 0;        // virtual-key code, character code, ScriptButton, wheel notches, pad button or axis
    bool has_point = false;  // x, y given (always for Move)
    int32_t x = 0, y = 0;    // window client coordinates; x: a pad axis's value -32768 .. 32767
    int32_t pad = 0;         // the scripted pad of a pad event, 0 .. kScriptPads - 1
    int line = 0;            // line in the script, for messages
};

// Scripted pads a script can plug in at once (pad lines name one by its number).
inline constexpr int32_t kScriptPads = 8;

// Largest script file quola-run reads.
inline constexpr int64_t kMaxInputScriptBytes = 16LL << 20;

// Parses a whole script. On failure returns false with error naming the line.
[[nodiscard]] bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

// The virtual-key code of a key name or code as the script writes it; 0 when unknown.
int32_t ScriptKeyCode(const std::string& word);
