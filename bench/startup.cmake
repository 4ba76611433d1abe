# bench_idle_cpu: the quola program with a module doing nothing, beside the plain
# sleep-and-spin loop, for the same five seconds: CPU time per second of each.
# bench_startup: fork to the module's Init beside a plain SDL2 program's fork to its
# first present (dummy drivers and an X display).
quola_bench_module(bench_idle_module idle ${CMAKE_CURRENT_LIST_DIR}/idle_module.c)
quola_add_host_bench(idle_cpu bench_idle_module ${CMAKE_CURRENT_LIST_DIR}/idle_cpu.cpp)

quola_bench_module(bench_startup_module startup ${CMAKE_CURRENT_LIST_DIR}/startup_module.c)
# The peer lives beside the modules, so that scripts/bench does not take it for a benchmark.
add_executable(bench_startup_sdl_peer ${CMAKE_CURRENT_LIST_DIR}/startup_sdl_peer.c)
target_link_libraries(bench_startup_sdl_peer PRIVATE PkgConfig::SDL2)
set_target_properties(bench_startup_sdl_peer PROPERTIES OUTPUT_NAME startup_sdl_peer
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench_modules/startup_peer)
quola_add_host_bench(startup bench_startup_module ${CMAKE_CURRENT_LIST_DIR}/startup_time.cpp)
target_compile_definitions(bench_startup PRIVATE QUOLA_STARTUP_PEER="$<TARGET_FILE:bench_startup_sdl_peer>")
add_dependencies(bench_startup bench_startup_sdl_peer)
