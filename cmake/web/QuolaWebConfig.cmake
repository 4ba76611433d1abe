# The Quola SDK for web games (dist/quola-web-sdk, written by scripts/package-web):
#   source web-env        (the environment Debian's emscripten needs; in the SDK's folder)
#   emcmake cmake -S . -B build-web -DCMAKE_PREFIX_PATH=/path/to/quola-web-sdk
# then find_package(Quola) gives Quola::sdk (the SDK's headers), Quola::web_host (the
# host, the picture codec and the libraries under them, with the page's link options)
# and quola_add_web_game (QuolaWebGame.cmake).
get_filename_component(_QUOLA_WEB_SDK "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT EMSCRIPTEN)
  set(Quola_FOUND FALSE)
  set(Quola_NOT_FOUND_MESSAGE "the web SDK builds for the browser only: configure with emcmake cmake")
  return()
endif()
if(NOT TARGET Quola::web_host)
  add_library(Quola::sdk INTERFACE IMPORTED)
  set_target_properties(Quola::sdk PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_QUOLA_WEB_SDK}/include")
  # Every archive of the SDK: wasm-ld takes what it needs from them in any order.
  file(GLOB _quola_web_archives "${_QUOLA_WEB_SDK}/lib/*.a")
  add_library(Quola::web_host INTERFACE IMPORTED)
  set_target_properties(Quola::web_host PROPERTIES INTERFACE_LINK_LIBRARIES "Quola::sdk;${_quola_web_archives}")
  include("${CMAKE_CURRENT_LIST_DIR}/web/QuolaWebLink.cmake")
  quola_web_link_options(Quola::web_host)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/QuolaWebGame.cmake")
