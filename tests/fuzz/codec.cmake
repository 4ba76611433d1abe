# The image codec module over arbitrary bytes. The codec's source is compiled into the
# target (no engine), so the corpus replay needs only SDL2_image.
set(codec_fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/codec_fuzz.cpp ${PROJECT_SOURCE_DIR}/codec/picture_codec.cpp
  ${PROJECT_SOURCE_DIR}/codec/image_checks.cpp)
add_executable(fuzz_codec_replay ${codec_fuzz_sources} ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
target_include_directories(fuzz_codec_replay PRIVATE ${PROJECT_SOURCE_DIR}/codec)
target_link_libraries(fuzz_codec_replay PRIVATE quola_sdk PkgConfig::SDL2_IMAGE PkgConfig::SDL2)
quola_warnings(fuzz_codec_replay)
add_test(NAME fuzz_codec_corpus COMMAND fuzz_codec_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/codec
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
if(QUOLA_FUZZ)
  add_executable(fuzz_codec ${codec_fuzz_sources})
  target_include_directories(fuzz_codec PRIVATE ${PROJECT_SOURCE_DIR}/codec)
  target_compile_options(fuzz_codec PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_codec PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_codec PRIVATE quola_sdk PkgConfig::SDL2_IMAGE PkgConfig::SDL2)
endif()

# Writes the seed images (small PNG, JPEG, BMP, TGA, GIF and truncated copies) into a
# directory: `codec_seed_maker DIR`. Not part of the build; the seeds are checked in.
add_executable(codec_seed_maker EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/codec_seed_maker.cpp)
target_link_libraries(codec_seed_maker PRIVATE PkgConfig::SDL2_IMAGE PkgConfig::SDL2)
