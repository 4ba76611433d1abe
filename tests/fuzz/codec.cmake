# The image codec module over arbitrary bytes: the format is chosen by the data's first
# bytes, so one target reaches every decoder (seeds of each format are in the corpus).
# The codec's sources are compiled into the target (no engine).
add_executable(fuzz_codec_replay ${CMAKE_CURRENT_LIST_DIR}/codec_fuzz.cpp ${picture_codec_sources}
  ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_include_directories(fuzz_codec_replay PRIVATE ${PROJECT_SOURCE_DIR}/codec ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_codec_replay PRIVATE quola_sdk PkgConfig::CODEC_LIBS)
quola_warnings(fuzz_codec_replay)
add_test(NAME fuzz_codec_corpus COMMAND fuzz_codec_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/codec
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(fuzz_codec_corpus PROPERTIES TIMEOUT 120)
if(QUOLA_FUZZ)
  add_executable(fuzz_codec ${CMAKE_CURRENT_LIST_DIR}/codec_fuzz.cpp ${picture_codec_sources})
  target_include_directories(fuzz_codec PRIVATE ${PROJECT_SOURCE_DIR}/codec ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(fuzz_codec PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_codec PRIVATE -fsanitize=fuzzer)
  # QUOLA_FUZZ_DECODERS: a prefix holding the decoder libraries built from their Debian
  # sources with coverage (scripts/fuzz makes it), so the fuzzer sees inside them too.
  set(QUOLA_FUZZ_DECODERS "" CACHE PATH "Instrumented decoder libraries for fuzz_codec")
  if(QUOLA_FUZZ_DECODERS)
    target_include_directories(fuzz_codec BEFORE PRIVATE ${QUOLA_FUZZ_DECODERS}/include)
    target_link_libraries(fuzz_codec PRIVATE quola_sdk
      ${QUOLA_FUZZ_DECODERS}/lib/libspng.a ${QUOLA_FUZZ_DECODERS}/lib/libjpeg.a
      ${QUOLA_FUZZ_DECODERS}/lib/libgif.a ${QUOLA_FUZZ_DECODERS}/lib/libwebp.a z m pthread)
  else()
    target_link_libraries(fuzz_codec PRIVATE quola_sdk PkgConfig::CODEC_LIBS)
  endif()
endif()

# Writes the seed images of every format, and cut-off copies, into a directory:
# `codec_seed_maker DIR`. Not part of the build; the seeds are checked in.
add_executable(codec_seed_maker EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/codec_seed_maker.cpp)
target_link_libraries(codec_seed_maker PRIVATE PkgConfig::SDL2_IMAGE PkgConfig::SDL2 PkgConfig::CODEC_LIBS)
