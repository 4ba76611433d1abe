// Fuzzes quola-run's reading of golden pictures: arbitrary bytes as a golden file. A
// picture it accepts has width * height words; a refusal always names its reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "runner/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(data, size);
    Image image;
    std::string error;
    if (!LoadPng(file.path(), image, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        std::abort();
    return 0;
}
