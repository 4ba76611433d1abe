// Opening a document, file or web address with the desktop's handler: the main window
// is minimised, then `xdg-open` starts with the text as its single argument.
#pragma once

// Minimises the main window, then starts `xdg-open` (found on PATH) with text as its one
// argument: no shell, output not captured, not waited for (a background thread reaps
// the child). A text beginning with '-' is passed as "./" followed by the text, so it
// names a file rather than an option. Returns false when the handler could not be
// started or text is null (then nothing is minimised either).
bool SysShellOpen(const char* text);

// Starts argv[0] (searched on PATH) with the null-terminated argv, inheriting the
// standard streams, and reaps it in the background; true when it started.
bool SysSpawnDetached(const char* const argv[]);

// The two steps SysShellOpen takes, in this order; tests replace them to watch them.
struct ShellSteps {
    void (*minimise)();
    bool (*spawn)(const char* const argv[]);
};
ShellSteps& SysShellSteps();
