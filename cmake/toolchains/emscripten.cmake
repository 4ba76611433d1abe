# Builds Quola (and the libraries of scripts/web-deps) for the browser with Debian's
# emscripten:
#   source scripts/web-env
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake \
#         -DQUOLA_WEB_PREFIX=<prefix printed by scripts/web-deps>
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

if(NOT QUOLA_WEB_PREFIX AND DEFINED ENV{QUOLA_WEB_PREFIX})
  set(QUOLA_WEB_PREFIX $ENV{QUOLA_WEB_PREFIX})
endif()
# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOLA_WEB_PREFIX)
if(QUOLA_WEB_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUOLA_WEB_PREFIX})
  list(PREPEND CMAKE_PREFIX_PATH ${QUOLA_WEB_PREFIX})
  # pkg-config sees the web libraries only, never the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR} ${QUOLA_WEB_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Build-time runs (the libraries' try_run checks, tools built for the page) go through
# node; Debian's emscripten output fetches its .wasm unless node's fetch is off.
set(CMAKE_CROSSCOMPILING_EMULATOR node;--no-experimental-fetch)
