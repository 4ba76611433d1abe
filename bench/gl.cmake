# bench_gl: OpenGL draws (immediate mode, one quad per draw) and texture uploads on
# Mesa's llvmpipe through SDL's offscreen driver; prints draws and uploads per second.
quola_add_bench(gl ${CMAKE_CURRENT_LIST_DIR}/gl_draws.cpp)
target_link_libraries(bench_gl PRIVATE quola_engine)
quola_warnings(bench_gl)
