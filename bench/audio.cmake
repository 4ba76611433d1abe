# Mixer cost per second of audio (32 channels, decoded and streamed), the device mix
# against plain run-wise loops, and Ogg Vorbis streaming decode against libvorbisfile
# called directly.
quola_add_bench(audio ${CMAKE_CURRENT_LIST_DIR}/audio_mixer_bench.cpp)
target_link_libraries(bench_audio PRIVATE quola_audio)
