// The host's entry point: start-up, frame loop and shutdown.
#pragma once
#include <cstdint>

int QuolaMain();
bool InitCore();
bool StartAudio();
[[noreturn]] void ShutdownCore();
