# The game maker's CMake helpers, from find_package(Quola) or, in the Quola tree, from
# cmake/QuolaModule.cmake (the tools are then the tree's own targets under the same
# Quola:: names).
#   quola_add_game_module(target sources...)
#   quola_add_pak(target DIR dir [DEPENDS ...])
#   quola_add_golden_test(NAME name MODULE target INPUT script GOLDEN dir ...)
#   quola_add_game_bundle(TARGET module PAKS paks... NAME "My Game" ...)  (QuolaBundle.cmake)
set(_QUOLA_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/QuolaBundle.cmake")

# quola_add_game_module(target sources...): a game module built as prog.dll.
function(quola_add_game_module target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME prog SUFFIX ".dll")
  target_link_libraries(${target} PRIVATE Quola::sdk)
endfunction()

# quola_add_pak(target DIR dir [DEPENDS targets-or-files...]): builds <name of dir>.pak
# from the tree dir with quopak (members named "<name>/...", serving the resource base
# "<name>/"), in ${CMAKE_CURRENT_BINARY_DIR}/<target>/. The tree's files are listed when
# the target builds (QuolaPak.cmake), after the targets and files of DEPENDS, which make
# the tree when the build makes the game's data; the pak is rebuilt when a file is
# added, removed or changed. The pak's path is the target's property QUOLA_PAK_FILE.
function(quola_add_pak target)
  cmake_parse_arguments(PAK "" "DIR" "DEPENDS" ${ARGN})
  if(NOT PAK_DIR)
    message(FATAL_ERROR "quola_add_pak(${target}): DIR is missing")
  endif()
  get_filename_component(dir "${PAK_DIR}" ABSOLUTE)
  if(NOT PAK_DEPENDS)
    if(NOT IS_DIRECTORY "${dir}")
      message(FATAL_ERROR "quola_add_pak(${target}): ${dir} is not a folder (a tree that the build makes "
                          "needs what makes it in DEPENDS)")
    endif()
    # A tree in the build folder is made by the build: without DEPENDS the pak may be
    # packed before it (an empty pak on a clean build).
    file(RELATIVE_PATH inside "${CMAKE_BINARY_DIR}" "${dir}")
    if(NOT inside MATCHES "^\\.\\.(/|$)" AND NOT IS_ABSOLUTE "${inside}")
      message(WARNING "quola_add_pak(${target}): ${dir} lies in the build folder but DEPENDS names nothing "
                      "that makes it: on a clean build the pak may be packed before its files exist")
    endif()
  endif()
  get_filename_component(name "${dir}" NAME)
  set(stage "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(pak "${stage}/${name}.pak")
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} "-DDIR=${dir}" "-DSTAGE=${stage}" "-DNAME=${name}" "-DTARGET=${target}"
            "-DQUOPAK=$<TARGET_FILE:Quola::quopak>" -P "${_QUOLA_CMAKE_DIR}/QuolaPak.cmake"
    BYPRODUCTS "${pak}"
    DEPENDS ${PAK_DEPENDS}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    VERBATIM)
  set_target_properties(${target} PROPERTIES QUOLA_PAK_FILE "${pak}")
endfunction()

# quola_add_golden_test(NAME name MODULE target INPUT script GOLDEN dir
#     [PAKS pak-targets...] [FILES files...] [FRAMES n] [FRAME_TIME ms] [TOLERANCE n]
#     [VIDEO software|auto] [TIMEOUT seconds])
# A test that runs the module headless with quola-run --fast in a fresh game folder
# (prog.dll, the paks, the files; quola.ini among them when given), feeds it the input
# script and compares every frame that has a golden picture frame_NNNNNN.png in dir.
# FRAMES defaults to the last golden frame, FRAME_TIME to 16 ms, VIDEO to software. The
# game's per-user folder lies in the fresh game folder. The target <name>_capture makes
# the same run and writes every frame to ${CMAKE_CURRENT_BINARY_DIR}/<name>.frames/: pick
# the goldens from there and look at them. FILES are copied by name (a folder whole).
function(quola_add_golden_test)
  cmake_parse_arguments(G "" "NAME;MODULE;INPUT;GOLDEN;FRAMES;FRAME_TIME;TOLERANCE;VIDEO;TIMEOUT" "PAKS;FILES" ${ARGN})
  foreach(required NAME MODULE GOLDEN)
    if(NOT G_${required})
      message(FATAL_ERROR "quola_add_golden_test: ${required} is missing")
    endif()
  endforeach()
  get_filename_component(golden "${G_GOLDEN}" ABSOLUTE)
  set(input "")
  if(G_INPUT)
    get_filename_component(input "${G_INPUT}" ABSOLUTE)
  endif()
  set(files "")
  foreach(f ${G_FILES})
    get_filename_component(f "${f}" ABSOLUTE)
    list(APPEND files "${f}")
  endforeach()
  foreach(p ${G_PAKS})
    list(APPEND files "$<TARGET_PROPERTY:${p},QUOLA_PAK_FILE>")
  endforeach()
  string(REPLACE ";" "|" files "${files}")
  if(NOT G_FRAME_TIME)
    set(G_FRAME_TIME 16)
  endif()
  if(NOT G_TOLERANCE)
    set(G_TOLERANCE 0)
  endif()
  if(NOT G_VIDEO)
    set(G_VIDEO software)
  endif()
  if(NOT G_TIMEOUT)
    set(G_TIMEOUT 120)
  endif()
  set(run ${CMAKE_COMMAND}
      "-DQUOLA_RUN=$<TARGET_FILE:Quola::quola-run>"
      "-DMODULE=$<TARGET_FILE:${G_MODULE}>"
      "-DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/${G_NAME}.game"
      "-DFILES=${files}" "-DINPUT=${input}" "-DGOLDEN=${golden}" "-DFRAMES=${G_FRAMES}"
      "-DFRAME_TIME=${G_FRAME_TIME}" "-DTOLERANCE=${G_TOLERANCE}" "-DVIDEO=${G_VIDEO}")
  add_test(NAME ${G_NAME} COMMAND ${run} -P "${_QUOLA_CMAKE_DIR}/QuolaGoldenTest.cmake")
  # The same run, every frame written to <name>.frames/ to pick the goldens from.
  add_custom_target(${G_NAME}_capture
    COMMAND ${run} "-DCAPTURE=${CMAKE_CURRENT_BINARY_DIR}/${G_NAME}.frames" -P "${_QUOLA_CMAKE_DIR}/QuolaGoldenTest.cmake"
    DEPENDS ${G_MODULE} ${G_PAKS}
    VERBATIM)
  set_tests_properties(${G_NAME} PROPERTIES TIMEOUT ${G_TIMEOUT})
endfunction()
