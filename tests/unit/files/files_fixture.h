// Shared pieces of the files tests: a fixture that runs each test in a fresh
// temporary directory with a fresh console ring, file helpers, a raw pak writer
// for hand-made (and broken) paks, and access to the logged lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.h"
#include "files/files.h"
#include "files/pak.h"
#include "support/test_env.h"

namespace files_test {

using Bytes = std::vector<unsigned char>;

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes whose values follow the position, so a misplaced read shows.
inline Bytes PatternBytes(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed * 31 + i / 251) & 0xFF);
    return bytes;
}

inline void PutU32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void SetU32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t GetU32(const Bytes& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

struct RawMember {
    std::string name;
    Bytes data;
};

// A well-formed pak laid out by hand, independent of the builder.
inline Bytes MakePak(const std::vector<RawMember>& members) {
    Bytes out(kPakMagic, kPakMagic + 8);
    PutU32(out, 0);
    PutU32(out, 0);
    std::vector<uint32_t> offsets;
    for (const RawMember& m : members) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    uint32_t dir = static_cast<uint32_t>(out.size());
    PutU32(out, static_cast<uint32_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        out.insert(out.end(), members[i].name.begin(), members[i].name.end());
        out.push_back(0);
        PutU32(out, offsets[i]);
        PutU32(out, static_cast<uint32_t>(members[i].data.size()));
        PutU32(out, 1000000 + static_cast<uint32_t>(i));
        PutU32(out, 0x20);
    }
    SetU32(out, 8, dir);
    SetU32(out, 12, static_cast<uint32_t>(out.size()));
    return out;
}

// Completed log lines from the ring since mark (a ConsoleCurrentLine() value), oldest first.
inline std::vector<std::string> LinesSince(int mark) {
    std::vector<std::string> lines;
    for (int i = mark; i != ConsoleCurrentLine(); i = (i + 1) % kConsoleLines) lines.emplace_back(ConsoleRingLine(i));
    return lines;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_dir_ = std::filesystem::current_path();
        const std::string made = TestMakeTempFolder((std::filesystem::temp_directory_path() / "quola_files_").string());
        ASSERT_FALSE(made.empty());
        dir_ = made;
        std::filesystem::current_path(dir_);
        ASSERT_TRUE(AllocateConsoleRing());
        ResetFiles();
    }
    void TearDown() override {
        ResetFiles();
        std::filesystem::current_path(previous_dir_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path previous_dir_;
    std::filesystem::path dir_;
};

}  // namespace files_test
