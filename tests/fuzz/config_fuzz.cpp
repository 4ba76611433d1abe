// Fuzzes the quola.ini reader: any bytes give defined settings and no crash.
#include <cstdint>

#include "base/config.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size);
    ReadConfigFrom(file.path());
    return 0;
}
