# Installs the build into a fresh prefix, builds examples/minimal from its source
# folder against that prefix with find_package(Quola), and runs the result for a few
# frames with the installed quola-run.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE r OUTPUT_QUIET)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
if(NOT EXISTS ${WORK_DIR}/prefix/bin/quola-run)
  message(FATAL_ERROR "quola-run was not installed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "configure of the example against the installed SDK failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "build of the example against the installed SDK failed")
endif()
if(NOT EXISTS ${WORK_DIR}/build/prog.dll)
  message(FATAL_ERROR "the example build made no prog.dll")
endif()
execute_process(COMMAND ${WORK_DIR}/prefix/bin/quola-run --headless --video software --frames 5 ${WORK_DIR}/build
                RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "the installed quola-run could not run the example (exit ${r}):\n${out}")
endif()
message(STATUS "${out}")
