# Cross-builds Quola for 64-bit Windows with mingw-w64:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-x86_64.cmake \
#         -DQUOLA_WINDOWS_PREFIX=<prefix printed by scripts/windows-deps x86_64>
set(QUOLA_MINGW_TRIPLE x86_64-w64-mingw32)
set(QUOLA_MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
