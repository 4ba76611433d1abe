// Fuzz target: the ".qpl" play-list line reader.
#include <cstdlib>
#include <cstring>

#include "audio/mixer_internal.h"

// Feeds the raw bytes to ParsePlaylist and aborts if a name handed to the callback is empty,
// longer than 511 characters or begins with a space or tab.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mixr::state.log_fn = nullptr;
    int count = 0;
    mixr::ParsePlaylist(data, size,
                        [](const char* name, void* user) {
                            size_t n = std::strlen(name);
                            if (n == 0 || n > 511 || name[0] == ' ' || name[0] == '\t') std::abort();
                            return ++*static_cast<int*>(user) < 64;
                        },
                        &count);
    return 0;
}
