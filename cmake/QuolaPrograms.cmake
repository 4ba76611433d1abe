# quola_add_program_group(name): a custom target that builds every program of the tree
# (executables, game and test modules, shared libraries) that the default build makes,
# found by walking the folders once they are all added; a new program or test program
# joins by itself. A program that cannot build for a platform is not declared there (its
# folder's CMake file chooses, as with video_integration_tests without Xlib), so it never
# joins; one left out of the default build (EXCLUDE_FROM_ALL) stays out here too. The
# Windows pass (scripts/test-windows) builds the group `programs`.
function(quola_add_program_group name)
  add_custom_target(${name})
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(left_out ${target} EXCLUDE_FROM_ALL)
      if(type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$" AND NOT left_out)
        add_dependencies(${name} ${target})
      endif()
    endforeach()
  endwhile()
endfunction()
