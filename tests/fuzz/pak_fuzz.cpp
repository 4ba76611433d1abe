// Fuzz target for the pak reader: the input is written as a pak file, opened,
// searched (index and scan must agree), its members read, and closed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/pak.h"

namespace {

// Takes one input through the pak reader's whole cycle: write it to a file, open it, look names
// up, read members through their own stream, close. Any broken promise of the reader aborts. The
// path is made once and kept for the life of the process, so successive runs reuse one file name.
const std::string& InputPath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("quola_pak_fuzz_" + std::to_string(reinterpret_cast<uintptr_t>(&path) ^
                                                                         static_cast<uintptr_t>(std::rand()))))
                                        .string();
    return path;
}

void CheckLookup(const PakRecord& pak, const char* name) {
    if (FindPakEntryIndex(pak, name) != ScanPakEntryIndex(pak, name)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    PakRecord pak;
    if (OpenPak(pak, path.c_str())) {
        if (pak.count < 0 || pak.length != size) std::abort();
        for (const char* name : {"", "a", "data/a.txt", "DATA/A.TXT", "d/gfx/b.bin"}) CheckLookup(pak, name);
        std::vector<unsigned char> buffer;
        int32_t limit = pak.count < 64 ? pak.count : 64;
        for (int32_t i = 0; i < limit; ++i) {
            const PakEntry& entry = pak.entries[i];
            // Widened before the addition, so a large offset plus size cannot wrap round and pass
            // as small.
            if (static_cast<uint64_t>(entry.offset) + entry.size > pak.length) std::abort();
            std::string upper(entry.name);
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            CheckLookup(pak, entry.name);
            CheckLookup(pak, upper.c_str());

            PakEntry found;
            // The upper-case name must find a member too. With duplicate names that may be another
            // entry than this one, so the read goes by found.size, not entry.size.
            FILE* member = FindPakMember(pak, found, upper.c_str(), "rb");
            if (member == nullptr) std::abort();   // the pak holds that name
            buffer.resize(found.size);
            // fread returns 0 for an item of size 0, so empty members skip the check.
            if (found.size > 0 && std::fread(buffer.data(), found.size, 1, member) != 1) std::abort();
            std::fclose(member);
        }
        ClosePak(pak);
    }
    // Must hold after a refused open as well as after ClosePak: neither may leave a pointer
    // behind.
    if (pak.file != nullptr || pak.entries != nullptr || pak.index != nullptr) std::abort();
    std::remove(path.c_str());
    return 0;
}
