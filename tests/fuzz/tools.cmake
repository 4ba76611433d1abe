# The game makers' tools: quopak extract's member name filter and name printing, and
# quomodel's OBJ (with an MTL) conversion and model encoding.
quola_add_fuzzer(quopak_names ${CMAKE_CURRENT_LIST_DIR}/quopak_names_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/quopak_names quopak_core)
quola_add_fuzzer(quomodel_obj ${CMAKE_CURRENT_LIST_DIR}/quomodel_obj_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/quomodel_obj quomodel_core)
