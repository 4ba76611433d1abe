// Memory measurements for the codec tests (one file per platform: codec_memory.cpp,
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
