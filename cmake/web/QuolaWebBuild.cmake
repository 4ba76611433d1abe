# The web build of this tree (a toolchain of cmake/toolchains/emscripten.cmake): the host
# and the codec as the libraries every game's page links (Quola::web_host), and the
# pages of the web tests (tests/web).
add_library(quola_web_host INTERFACE)
add_library(Quola::web_host ALIAS quola_web_host)
target_link_libraries(quola_web_host INTERFACE quola_web_main quola_engine picture_codec)
include(${CMAKE_CURRENT_LIST_DIR}/QuolaWebLink.cmake)
quola_web_link_options(quola_web_host)
include(${PROJECT_SOURCE_DIR}/cmake/QuolaWebGame.cmake)
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/web ${CMAKE_BINARY_DIR}/tests/web)
