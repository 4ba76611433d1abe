# bench_gfx: the software span routines against memcpy, SDL2 blits and pixman, and
# the text paragraph; prints megapixels per second and the target ratios.
pkg_check_modules(PIXMAN QUIET IMPORTED_TARGET pixman-1)
if(PIXMAN_FOUND AND TARGET qftmake)
  set(gfx_bench_font ${CMAKE_CURRENT_BINARY_DIR}/bench_dejavu12.qft)
  add_custom_command(OUTPUT ${gfx_bench_font}
    COMMAND qftmake /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 12 ${gfx_bench_font}
    DEPENDS qftmake VERBATIM)
  add_custom_target(bench_gfx_font DEPENDS ${gfx_bench_font})
  quola_add_bench(gfx ${CMAKE_CURRENT_LIST_DIR}/gfx_spans.cpp ${CMAKE_CURRENT_LIST_DIR}/gfx_text.cpp)
  add_dependencies(bench_gfx bench_gfx_font)
  target_compile_definitions(bench_gfx PRIVATE QUOLA_BENCH_FONT="${gfx_bench_font}")
  target_link_libraries(bench_gfx PRIVATE quola_engine PkgConfig::PIXMAN PkgConfig::SDL2)
else()
  message(STATUS "bench_gfx skipped: needs pixman-1 (Debian libpixman-1-dev) and qftmake")
endif()
