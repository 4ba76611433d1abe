# quola_add_game_module(target sources...): a game module built as prog.dll.
function(quola_add_game_module target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME prog SUFFIX ".dll")
  target_link_libraries(${target} PRIVATE Quola::sdk)
endfunction()
