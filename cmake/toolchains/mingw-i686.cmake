# Cross-builds Quola for 32-bit Windows with mingw-w64:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-i686.cmake \
#         -DQUOLA_WINDOWS_PREFIX=<prefix printed by scripts/windows-deps i686>
set(QUOLA_MINGW_TRIPLE i686-w64-mingw32)
set(QUOLA_MINGW_PROCESSOR X86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# SSE2 is the baseline, as on x86-64 (every processor Windows 8 and later runs on has it):
# the SSE2 spans and conversions are built in; AVX2 and AVX-512 are chosen at run time.
string(APPEND CMAKE_C_FLAGS_INIT " -msse2 -mfpmath=sse")
string(APPEND CMAKE_CXX_FLAGS_INIT " -msse2 -mfpmath=sse")
