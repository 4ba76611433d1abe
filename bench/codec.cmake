# bench_codec: the image codec module against SDL2_image (the decoder it replaced) on
# real files of installed Debian packages and of the decoders' Debian sources (which
# scripts/fuzz unpacks in build-fuzz/src), plus TGA copies made from them.
quola_add_bench(codec ${CMAKE_CURRENT_LIST_DIR}/codec_decode.cpp ${picture_codec_sources})
target_include_directories(bench_codec PRIVATE ${PROJECT_SOURCE_DIR}/codec)
target_link_libraries(bench_codec PRIVATE quola_sdk PkgConfig::CODEC_LIBS PkgConfig::SDL2_IMAGE PkgConfig::SDL2)
target_compile_definitions(bench_codec PRIVATE QUOLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
