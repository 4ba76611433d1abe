// Memory measurements for the codec tests (one file per platform: codec_memory_posix.cpp,
// codec_memory_win.cpp).
#pragma once
#include <cstddef>

// How far (kB) the resident memory rose above its level before f while f ran; -1 when
// it cannot be measured or f returned false.
long PeakGrowthKb(bool (*f)());
// length bytes of zero pages, readable and never touched (so never resident); null on
// failure. ReleaseUntouched gives them back.
void* ReserveUntouched(size_t length);
void ReleaseUntouched(void* block, size_t length);
// Runs f in a child process whose address space may grow by at most room bytes, so that
// allocations beyond that fail: 1 or 0 for f's result, -1 when this cannot be done here
// (on Windows, or under a sanitizer, whose own allocator cannot live with the limit).
int RunWithAddressSpaceRoom(size_t room, bool (*f)());
