# Fuzz targets of the 2D graphics core: the font file reader, the font description with
# its marker image scan, and the sequence description reader. The codec binding that
# the gfx loaders call sits in the engine library, so the two are linked as a group.
set(gfx_fuzz_libs "$<LINK_GROUP:RESCAN,quola_gfx,quola_engine>")
quola_add_fuzzer(gfx_qft ${CMAKE_CURRENT_LIST_DIR}/gfx_qft_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/gfx_qft ${gfx_fuzz_libs})
quola_add_fuzzer(gfx_font_desc ${CMAKE_CURRENT_LIST_DIR}/gfx_font_desc_fuzz.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/corpus/gfx_font_desc ${gfx_fuzz_libs})
quola_add_fuzzer(gfx_qan ${CMAKE_CURRENT_LIST_DIR}/gfx_qan_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/gfx_qan ${gfx_fuzz_libs})
