# The model file parser over arbitrary bytes.
quola_add_fuzzer(model3d ${CMAKE_CURRENT_LIST_DIR}/model3d_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus/model3d quola_model3d)
