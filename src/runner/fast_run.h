// quola-run --fast: the engine's clock is stepped by the frame time instead of running
// in real time; the mixer is updated on that clock and its output rendered frame by
// frame, so a capture holds exactly the sound of the frames that ran.
#pragma once
#include <cstdint>
#include <string>

// Installs the stepped clock, the frame wait and the manual sound output. raw_audio_path:
// where the rendered output goes as raw 16-bit stereo (empty: it is dropped).
// frame_time_ms: the time of every frame (0: the module's frame period).
[[nodiscard]] bool BeginFastRun(const std::string& raw_audio_path, uint32_t frame_time_ms, std::string& error);
// After a frame ran: the mixer updates and the sound of the frame's time.
void StepFastAudio();
// Closes the raw output (before it becomes a WAV); false with error when a write or the
// close failed, so the raw output is not the whole sound.
[[nodiscard]] bool EndFastRun(std::string& error);
