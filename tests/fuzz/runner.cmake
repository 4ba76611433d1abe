# quola-run's --input scripts.
quola_add_fuzzer(input_script ${CMAKE_CURRENT_LIST_DIR}/input_script_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/input_script quola_runner)
# quola-run's golden pictures (PNG only).
quola_add_fuzzer(golden_png ${CMAKE_CURRENT_LIST_DIR}/golden_png_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/golden_png quola_runner)
