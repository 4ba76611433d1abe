quola_add_fuzzer(config ${CMAKE_CURRENT_SOURCE_DIR}/config_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/config)
quola_add_fuzzer(readline ${CMAKE_CURRENT_SOURCE_DIR}/readline_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/readline)
