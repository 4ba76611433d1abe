// Fuzzes the shared line reader: every line it returns fits in 510 characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/config.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size);
    FILE* f = std::fopen(file.path(), "rb");
    if (!f) return 0;
    char line[512];
    while (ReadLine(line, f)) {
        if (std::strlen(line) > 510) std::abort();
    }
    std::fclose(f);
    return 0;
}
