# quola_static_cxx_runtime(target): on Linux, the C++ runtime (libstdc++, libgcc) linked
# into the program or module instead of loaded beside it. Loading, relocating and
# starting the shared libstdc++ was about 2 ms of the 13-15 ms from exec to the module's
# Init (bench_startup); the host and the codec module each carry the part they use, and
# a module of its own keeps its own runtime (only C crosses between them). The codec
# module keeps the runtime's symbols to itself. Sanitised and fuzzing builds keep the
# shared runtime their sanitizers expect; Windows ships the mingw runtime DLLs.
function(quola_static_cxx_runtime target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR QUOLA_SANITIZE OR QUOLA_FUZZ)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  endif()
endfunction()
