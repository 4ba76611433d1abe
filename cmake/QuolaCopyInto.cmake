# Run by the bundle of quola_add_game_bundle (cmake -P): copies each of FILES (joined
# with '|') into DESTINATION under its own name, a folder with everything in it.
string(REPLACE "|" ";" files "${FILES}")
foreach(f ${files})
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "quola_add_game_bundle: ${f} of FILES does not exist")
  endif()
  file(COPY "${f}" DESTINATION "${DESTINATION}")
endforeach()
