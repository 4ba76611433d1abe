# The game maker's CMake helpers, from find_package(Quola) or, in the Quola tree, from
# cmake/QuolaModule.cmake (the tools are then the tree's own targets under the same
# Quola:: names).
#   quola_add_game_module(target sources...)
#   quola_add_pak(target DIR dir)
#   quola_add_golden_test(NAME name MODULE target INPUT script GOLDEN dir ...)
#   quola_add_game_bundle(TARGET module DATA dir NAME "My Game" ...)  (QuolaBundle.cmake)
set(_QUOLA_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/QuolaBundle.cmake")

# quola_add_game_module(target sources...): a game module built as prog.dll.
function(quola_add_game_module target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME prog SUFFIX ".dll")
  target_link_libraries(${target} PRIVATE Quola::sdk)
endfunction()

# quola_add_pak(target DIR dir): builds <name of dir>.pak from the tree dir with quopak
# (members named "<name>/...", serving the resource base "<name>/"), in
# ${CMAKE_CURRENT_BINARY_DIR}/<target>/, whenever a file of the tree changes. The pak's
# path is the target's property QUOLA_PAK_FILE.
function(quola_add_pak target)
  cmake_parse_arguments(PAK "" "DIR" "" ${ARGN})
  if(NOT PAK_DIR)
    message(FATAL_ERROR "quola_add_pak(${target}): DIR is missing")
  endif()
  get_filename_component(dir "${PAK_DIR}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "quola_add_pak(${target}): ${dir} is not a folder")
  endif()
  get_filename_component(name "${dir}" NAME)
  set(stage "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(pak "${stage}/${name}.pak")
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${dir}/*")
  # The list of the tree's files, rewritten only when it changes: a file removed from
  # the tree (which leaves every remaining file as old as before) rebuilds the pak too.
  set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}.files")
  string(REPLACE ";" "\n" listed "${inputs}")
  set(written "")
  if(EXISTS "${manifest}")
    file(READ "${manifest}" written)
  endif()
  if(NOT written STREQUAL "${listed}\n")
    file(WRITE "${manifest}" "${listed}\n")
  endif()
  add_custom_command(OUTPUT "${pak}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}/${name}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${dir}" "${stage}/${name}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${stage}" "$<TARGET_FILE:Quola::quopak>" build "${name}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DEPENDS ${inputs} "${manifest}" Quola::quopak
    COMMENT "Building ${name}.pak"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${pak}")
  set_target_properties(${target} PROPERTIES QUOLA_PAK_FILE "${pak}")
endfunction()

# quola_add_golden_test(NAME name MODULE target INPUT script GOLDEN dir
#     [PAKS pak-targets...] [FILES files...] [FRAMES n] [FRAME_TIME ms] [TOLERANCE n]
#     [VIDEO software|auto] [TIMEOUT seconds])
# A test that runs the module headless with quola-run --fast in a fresh game folder
# (prog.dll, the paks, the files; quola.ini among them when given), feeds it the input
# script and compares every frame that has a golden picture frame_NNNNNN.png in dir.
# FRAMES defaults to the last golden frame, FRAME_TIME to 16 ms, VIDEO to software.
# Make the goldens once with quola-run --out and look at them.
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
  add_test(NAME ${G_NAME}
    COMMAND ${CMAKE_COMMAND}
      "-DQUOLA_RUN=$<TARGET_FILE:Quola::quola-run>"
      "-DMODULE=$<TARGET_FILE:${G_MODULE}>"
      "-DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/${G_NAME}.game"
      "-DFILES=${files}" "-DINPUT=${input}" "-DGOLDEN=${golden}" "-DFRAMES=${G_FRAMES}"
      "-DFRAME_TIME=${G_FRAME_TIME}" "-DTOLERANCE=${G_TOLERANCE}" "-DVIDEO=${G_VIDEO}"
      -P "${_QUOLA_CMAKE_DIR}/QuolaGoldenTest.cmake")
  set_tests_properties(${G_NAME} PROPERTIES TIMEOUT ${G_TIMEOUT})
endfunction()
