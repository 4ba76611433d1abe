# bench_video_convert: the presentation's 32 -> 16/24/32 frame conversion beside
# SDL_ConvertPixels, SDL_BlitSurface and pixman. bench_video_present: one whole software
# presentation per frame. bench_video_frame_period: the loop's wait beside a fixed-margin
# peer and the real quola loop at 16 ms over 300 frames (mean, sd, 99th percentile and
# largest error).
# quola_video is named before quola_engine: its objects reach back into the engine.
pkg_check_modules(VIDEO_BENCH_PIXMAN QUIET IMPORTED_TARGET pixman-1)
if(VIDEO_BENCH_PIXMAN_FOUND)
  quola_add_bench(video_convert ${CMAKE_CURRENT_LIST_DIR}/video_convert.cpp)
  target_link_libraries(bench_video_convert PRIVATE quola_video quola_engine PkgConfig::VIDEO_BENCH_PIXMAN PkgConfig::SDL2)
  quola_warnings(bench_video_convert)
else()
  message(STATUS "bench_video_convert skipped: needs pixman-1 (Debian libpixman-1-dev)")
endif()

quola_add_bench(video_present ${CMAKE_CURRENT_LIST_DIR}/video_present.cpp)
target_link_libraries(bench_video_present PRIVATE quola_video quola_engine PkgConfig::SDL2)
quola_warnings(bench_video_present)

# The stamping module, built as prog.dll in its own folder.
quola_bench_module(bench_timing_module timing ${CMAKE_CURRENT_LIST_DIR}/video_timing_module.c)
quola_add_host_bench(video_frame_period bench_timing_module ${CMAKE_CURRENT_LIST_DIR}/video_frame_period.cpp)

# bench_video_present_x11: the same presentation on an X display (run under xvfb-run),
# through SDL's OpenGL texture framebuffer and through its plain X11 framebuffer.
quola_add_bench(video_present_x11 ${CMAKE_CURRENT_LIST_DIR}/video_present_x11.cpp)
target_link_libraries(bench_video_present_x11 PRIVATE quola_video quola_engine PkgConfig::SDL2)
quola_warnings(bench_video_present_x11)

# bench_video_scale: the one-pass scaled presentation in memory beside SDL_RenderCopy
# (nearest and linear) to 2560 x 1920, and the 1x path beside today's two steps.
quola_add_bench(video_scale ${CMAKE_CURRENT_LIST_DIR}/video_scale.cpp)
target_link_libraries(bench_video_scale PRIVATE quola_video quola_engine PkgConfig::SDL2)
quola_warnings(bench_video_scale)
