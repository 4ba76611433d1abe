// The host's entry point: start-up, frame loop and shutdown.
#pragma once
#include <cstdint>

int QuolaMain();
// The quola executable's first step: when the current directory has no prog.dll and the
// executable's own folder has one (an unpacked game bundle started by its path), that
// folder becomes the game folder. Logged by QuolaMain after its banner.
void EnterGameFolderBesideExecutable();
bool InitCore();
bool StartAudio();
[[noreturn]] void ShutdownCore();
