# quola_add_web_game(TARGET name SOURCES sources... [DATA dir] [INI file] [NAME "My Game"])
# A game for the browser: the game module's sources linked with the host and the picture
# codec into one WebAssembly program, its page in <build>/<name>/ (index.html, index.js,
# index.wasm, and index.data with the game folder: the files of DATA, and INI as
# quola.ini). Configure with emcmake cmake (after `source scripts/web-env`, which the
# SDK's web-env sets up) and serve the folder from any static web server. NAME is the
# page's title before the game names its window (default: the target's name).
set(_QUOLA_WEB_DIR "${CMAKE_CURRENT_LIST_DIR}/web")

function(quola_add_web_game)
  cmake_parse_arguments(W "" "TARGET;DATA;INI;NAME" "SOURCES" ${ARGN})
  foreach(required TARGET SOURCES)
    if(NOT W_${required})
      message(FATAL_ERROR "quola_add_web_game: ${required} is missing")
    endif()
  endforeach()
  if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "quola_add_web_game(${W_TARGET}): configure with emcmake cmake (a web build)")
  endif()
  if(NOT W_NAME)
    set(W_NAME "${W_TARGET}")
  endif()
  set(page_dir "${CMAKE_BINARY_DIR}/${W_TARGET}")
  set(stage "${CMAKE_CURRENT_BINARY_DIR}/${W_TARGET}.game")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${W_TARGET}.game.stamp")

  # The game folder, staged whenever a file of DATA or the INI file changes.
  set(steps COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}" COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}")
  set(inputs "")
  if(W_DATA)
    get_filename_component(data "${W_DATA}" ABSOLUTE)
    list(APPEND steps COMMAND ${CMAKE_COMMAND} -E copy_directory "${data}" "${stage}")
    if(IS_DIRECTORY "${data}")
      file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${data}/*")
    endif()
  endif()
  if(W_INI)
    get_filename_component(ini "${W_INI}" ABSOLUTE)
    list(APPEND steps COMMAND ${CMAKE_COMMAND} -E copy "${ini}" "${stage}/quola.ini")
    list(APPEND inputs "${ini}")
  endif()
  add_custom_command(OUTPUT "${stamp}" ${steps} COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${inputs} COMMENT "Staging the game folder of ${W_TARGET}" VERBATIM)
  add_custom_target(${W_TARGET}_game_folder DEPENDS "${stamp}")

  set(shell "${CMAKE_CURRENT_BINARY_DIR}/${W_TARGET}.shell.html")
  set(QUOLA_WEB_TITLE "${W_NAME}")
  configure_file("${_QUOLA_WEB_DIR}/shell.html" "${shell}" @ONLY)

  add_executable(${W_TARGET} ${W_SOURCES})
  add_dependencies(${W_TARGET} ${W_TARGET}_game_folder)
  set_target_properties(${W_TARGET} PROPERTIES OUTPUT_NAME index SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY "${page_dir}" LINK_DEPENDS "${stamp};${shell};${_QUOLA_WEB_DIR}/quola_page.js")
  target_link_libraries(${W_TARGET} PRIVATE Quola::web_host)
  target_link_options(${W_TARGET} PRIVATE "SHELL:--shell-file ${shell}" "SHELL:--pre-js ${_QUOLA_WEB_DIR}/quola_page.js")
  if(W_DATA OR W_INI)  # else the page makes an empty /game itself
    target_link_options(${W_TARGET} PRIVATE "SHELL:--preload-file ${stage}@/game")
  endif()
endfunction()
