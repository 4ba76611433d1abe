// Raw PCM to WAV: a canonical 44-byte RIFF header written field by field in
// little-endian order, then the sample data copied in blocks; the file appears complete
// or not at all.
#include "runner/wav_out.h"

#include <cstdio>
#include <vector>

#include "sys/fs.h"
#include "sys/output_file.h"

namespace {

// Sizes the raw file before writing anything, because the header that goes ahead of the samples
// already states their length. The Put helpers collect the header in memory, so it reaches the
// file in one write. Every failure returns false with a message in error, and frames_out stays 0
// unless the whole copy and the close succeed.
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBits = 16;
constexpr uint32_t kFrameBytes = kChannels * kBits / 8;
// The largest data chunk whose RIFF size still fits 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36u - (0xFFFFFFFFull - 36u) % kFrameBytes;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::vector<uint8_t> WavHeader(int32_t rate, uint64_t data_bytes) {
    std::vector<uint8_t> header;
    PutTag(header, "RIFF");
    Put32(header, static_cast<uint32_t>(36u + data_bytes));
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    Put32(header, 16);
    Put16(header, 1);  // PCM
    Put16(header, kChannels);
    Put32(header, static_cast<uint32_t>(rate));
    Put32(header, static_cast<uint32_t>(rate) * kFrameBytes);
    Put16(header, static_cast<uint16_t>(kFrameBytes));
    Put16(header, kBits);
    PutTag(header, "data");
    Put32(header, static_cast<uint32_t>(data_bytes));
    return header;
}

}  // namespace

bool WriteWavFromRaw(const std::string& raw_path, const std::string& wav_path, int32_t rate, uint64_t& frames_out,
                     std::string& error) {
    frames_out = 0;
    if (rate <= 0) {
        error = "no sample rate";
        return false;
    }
    int64_t length = 0;
    std::string reason;
    FILE* raw = SysOpenInputFile(raw_path.c_str(), "rb", kNoSizeLimit, &length, &reason);
    if (!raw) {
        error = "cannot read " + raw_path + ": " + reason;
        return false;
    }
    uint64_t data_bytes = length > 0 ? static_cast<uint64_t>(length) : 0;
    data_bytes -= data_bytes % kFrameBytes;
    if (data_bytes > kMaxDataBytes) data_bytes = kMaxDataBytes;

    // Written beside the target, created exclusively (a link there is removed, never
    // followed), and renamed over it only when complete.
    SysOutputFile out;
    if (!SysBeginOutputFile(out, wav_path, &reason)) {
        error = "cannot create " + out.temp + ": " + reason;
        std::fclose(raw);
        return false;
    }
    const std::vector<uint8_t> header = WavHeader(rate, data_bytes);
    FILE* wav = out.stream;
    bool ok = std::fwrite(header.data(), 1, header.size(), wav) == header.size();

    std::vector<uint8_t> block(1u << 16);
    uint64_t left = data_bytes;
    while (ok && left > 0) {
        const size_t want = left < block.size() ? static_cast<size_t>(left) : block.size();
        const size_t got = std::fread(block.data(), 1, want, raw);
        if (got != want) {
            ok = false;
            error = "short read from " + raw_path;
            break;
        }
        if (std::fwrite(block.data(), 1, got, wav) != got) ok = false;
        left -= got;
    }
    std::fclose(raw);
    if (!SysCommitOutputFile(out, ok, &reason)) {
        if (error.empty()) error = "cannot write " + wav_path + ": " + reason;
        return false;
    }
    frames_out = data_bytes / kFrameBytes;
    return true;
}
