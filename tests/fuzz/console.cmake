# The console's command line: typed characters, editing and history keys, Enter.
quola_add_fuzzer(console_line ${CMAKE_CURRENT_LIST_DIR}/console_line_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/console_line)
