# The pak reader over arbitrary bytes: open, look up, read members, close.
quola_add_fuzzer(pak ${CMAKE_CURRENT_SOURCE_DIR}/pak_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/pak)
