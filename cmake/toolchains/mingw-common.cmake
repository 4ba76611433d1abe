# The part of the mingw-w64 cross toolchain files that both Windows targets share.
# QUOLA_MINGW_TRIPLE is set by the including file; QUOLA_WINDOWS_PREFIX names the folder
# scripts/windows-deps installed the target's libraries into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QUOLA_MINGW_PROCESSOR})
# The POSIX thread model: GCC's std::thread and std::mutex need winpthreads.
set(CMAKE_C_COMPILER ${QUOLA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUOLA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUOLA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUOLA_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUOLA_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

if(NOT QUOLA_WINDOWS_PREFIX AND DEFINED ENV{QUOLA_WINDOWS_PREFIX})
  set(QUOLA_WINDOWS_PREFIX $ENV{QUOLA_WINDOWS_PREFIX})
endif()
# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOLA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QUOLA_MINGW_TRIPLE} ${QUOLA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(QUOLA_WINDOWS_PREFIX)
  list(PREPEND CMAKE_PREFIX_PATH ${QUOLA_WINDOWS_PREFIX})
  # pkg-config sees the target's libraries only, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} ${QUOLA_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Test programs and build-time runs go through Wine, in a prefix of the target's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${QUOLA_MINGW_TRIPLE})
# The DLLs the programs need at run time (SDL2 and the compiler's runtime), copied
# beside them by the build.
set(QUOLA_WINDOWS_RUNTIME_DLLS ${QUOLA_WINDOWS_PREFIX}/bin/SDL2.dll)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    list(APPEND QUOLA_WINDOWS_RUNTIME_DLLS ${found})
  endif()
endforeach()

# printf and friends with the C99 formats (%zu, %lld) rather than msvcrt's own.
# SDL_MAIN_HANDLED: every program has its own main (SDL would rename it SDL_main).
# _POSIX_THREAD_SAFE_FUNCTIONS: the C runtime's gmtime_r and localtime_r.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -DSDL_MAIN_HANDLED -D_POSIX_THREAD_SAFE_FUNCTIONS=200112L")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -DSDL_MAIN_HANDLED -D_POSIX_THREAD_SAFE_FUNCTIONS=200112L")

# The test lists are read from the programs when ctest runs, not after each link: Wine
# starting in parallel with the build is slow and needs the copied DLLs.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
