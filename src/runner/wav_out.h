// The sound capture's last step: the raw 16-bit stereo output of SDL's disk audio
// driver becomes a WAV file.
#pragma once
#include <cstdint>
#include <string>

// Writes wav_path from the raw little-endian 16-bit stereo PCM in raw_path at rate Hz
// (a trailing partial frame is dropped). frames_out gets the number of sample frames.
[[nodiscard]] bool WriteWavFromRaw(const std::string& raw_path, const std::string& wav_path, int32_t rate,
                                   uint64_t& frames_out, std::string& error);
