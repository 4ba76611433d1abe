# bench_runner_fast: 900 frames of the demo under quola-run --fast (software drawing,
# SDL's dummy video driver), with and without sound capture: wall time per run.
quola_add_bench(runner_fast ${CMAKE_CURRENT_LIST_DIR}/runner_fast_bench.cpp)
target_compile_definitions(bench_runner_fast PRIVATE
  QUOLA_RUN_BIN="$<TARGET_FILE:quola-run>"
  QUOLA_CODEC="$<TARGET_FILE:picture_codec>"
  QUOLA_DEMO_DIR="${CMAKE_BINARY_DIR}/games/demo")
add_dependencies(bench_runner_fast quola-run picture_codec demo_game)
quola_warnings(bench_runner_fast)
