cmake_minimum_required(VERSION 3.25)
set(package_depends_format "\${Depends}")
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE r OUTPUT_QUIET)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
foreach(f bin/quola bin/quopak bin/qftmake bin/quomodel bin/quola-run lib/quola/picture_codec.dll
          include/quola/core.h include/quola/prog.h include/quola/userfiles.h include/quola/gamepad.h
          include/quola/hotreload.h)
  if(NOT EXISTS ${WORK_DIR}/prefix/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
                        -DQUOLA_TEST_FONT=${TEST_FONT}
                RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "configure of the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "build of the consumer failed")
endif()
if(NOT EXISTS ${WORK_DIR}/build/prog.dll)
  message(FATAL_ERROR "the consumer did not produce prog.dll")
endif()
# The data that the build made after CMake configured, all of it in the pak, and a
# second build that leaves the pak alone.
execute_process(COMMAND ${WORK_DIR}/prefix/bin/quopak list ${WORK_DIR}/build/consumer_data/data.pak
                OUTPUT_VARIABLE members RESULT_VARIABLE r)
foreach(member data/colour.txt data/sans.qft data/tri.mdl)
  if(NOT r EQUAL 0 OR NOT members MATCHES " ${member}\n")
    message(FATAL_ERROR "quola_add_pak did not pack the generated ${member} on a clean build:\n${members}")
  endif()
endforeach()
file(TIMESTAMP ${WORK_DIR}/build/consumer_data/data.pak packed "%s")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE r OUTPUT_VARIABLE again)
file(TIMESTAMP ${WORK_DIR}/build/consumer_data/data.pak repacked "%s")
if(NOT r EQUAL 0 OR NOT packed STREQUAL repacked OR again MATCHES "Building data.pak")
  message(FATAL_ERROR "a build with nothing changed packed data.pak again:\n${again}")
endif()
# The golden test that quola_add_golden_test made: frames from the installed quola-run.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/build --output-on-failure
                RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "the consumer's golden test failed")
endif()
# The same run, every frame kept, by the test's capture target.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target consumer_frames_capture
                RESULT_VARIABLE r OUTPUT_VARIABLE captured ERROR_VARIABLE captured)
foreach(frame 1 2 3)
  if(NOT r EQUAL 0 OR NOT EXISTS ${WORK_DIR}/build/consumer_frames.frames/frame_00000${frame}.png)
    message(FATAL_ERROR "the capture target did not keep frame ${frame}:\n${captured}")
  endif()
endforeach()
# The bundle, unpacked into an empty folder as a player would, started by its launcher
# with nothing of the build around it.
set(player ${WORK_DIR}/player)
file(MAKE_DIRECTORY ${player})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${WORK_DIR}/build/package-consumer.tar.gz
                WORKING_DIRECTORY ${player} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "the bundle did not unpack")
endif()
foreach(f quola picture_codec.dll prog.dll data.pak settings.txt notes/readme.txt quola.ini package-consumer
          package-consumer.desktop package-consumer.png)
  if(NOT EXISTS ${player}/package-consumer/${f})
    message(FATAL_ERROR "the bundle lacks ${f}")
  endif()
endforeach()
# Its programs need only the system's libraries, and each of those comes from a
# package that the guide's list for players names (or from the C and C++ runtimes, and
# the sanitizers' in a sanitizer build).
set(game ${player}/package-consumer)
file(READ ${GUIDE} guide)
string(REGEX MATCH "sudo apt-get install ([^\n]*)" _ "${guide}")
string(REPLACE " " ";" player_packages "${CMAKE_MATCH_1}")
# What those packages bring with them (their direct dependencies) is there too.
set(brought "")
foreach(package ${player_packages})
  execute_process(COMMAND dpkg-query -W -f=${package_depends_format} ${package} OUTPUT_VARIABLE depends
                  ERROR_QUIET)
  string(REGEX REPLACE "\\([^)]*\\)|:any" "" depends "${depends}")
  string(REGEX REPLACE "[ \t\n]" "" depends "${depends}")
  string(REGEX REPLACE "[,|]" ";" depends "${depends}")
  list(APPEND brought ${depends})
endforeach()
foreach(binary quola picture_codec.dll prog.dll)
  execute_process(COMMAND ldd ${game}/${binary} OUTPUT_VARIABLE libs RESULT_VARIABLE r)
  if(NOT r EQUAL 0 OR libs MATCHES "not found" OR libs MATCHES "${WORK_DIR}|${BUILD_DIR}")
    message(FATAL_ERROR "${binary} of the bundle needs libraries from outside the system:\n${libs}")
  endif()
  execute_process(COMMAND readelf -d ${game}/${binary} OUTPUT_VARIABLE dynamic)
  string(REGEX MATCHALL "Shared library: \\[[A-Za-z0-9_.+-]+\\]" needed "${dynamic}")
  foreach(entry ${needed})
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" soname "${entry}")
    # The package of the file that ldd resolved (its folder names the architecture).
    string(REPLACE "." "\\." pattern "${soname}")
    string(REPLACE "+" "\\+" pattern "${pattern}")
    string(REGEX MATCH "${pattern} => [^ ]*/([^/ ]+)/${pattern} " _ "${libs}")
    set(arch_dir "${CMAKE_MATCH_1}")
    if(arch_dir STREQUAL "")
      string(REGEX MATCH "[^ \t]*/([^/ ]+)/${pattern} " _ "${libs}")
      set(arch_dir "${CMAKE_MATCH_1}")
    endif()
    execute_process(COMMAND dpkg -S "*/${arch_dir}/${soname}" OUTPUT_VARIABLE owner RESULT_VARIABLE r)
    string(REGEX REPLACE ":.*" "" owner "${owner}")
    if(NOT r EQUAL 0)
      message(FATAL_ERROR "${binary} needs ${soname}, which no installed package has")
    endif()
    if(NOT owner MATCHES "^(libc6|libstdc\\+\\+6|libgcc-s1|libasan[0-9]+|libubsan[0-9]+)$" AND NOT owner IN_LIST player_packages
       AND NOT owner IN_LIST brought)
      message(FATAL_ERROR "${binary} needs ${soname} of ${owner}, which the guide's list for players lacks")
    endif()
  endforeach()
endforeach()
# The SDK is moved away while the bundle runs: nothing of it may be needed.
file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/prefix.away)
# Started from elsewhere, by its launcher and by the host's own path: both find the
# game beside them.
foreach(start package-consumer quola)
  execute_process(COMMAND env CONSUMER_QUIT_AFTER=5 XDG_DATA_HOME=${WORK_DIR}/xdg timeout 60 ${game}/${start}
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE r)
  if(NOT r EQUAL 0)
    file(RENAME ${WORK_DIR}/prefix.away ${WORK_DIR}/prefix)
    message(FATAL_ERROR "the unpacked bundle did not run from ${start}: ${r}")
  endif()
endforeach()
file(RENAME ${WORK_DIR}/prefix.away ${WORK_DIR}/prefix)
file(GLOB logs ${game}/logs/quo_*.log)
list(LENGTH logs count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the bundle's two runs left ${count} logs")
endif()
foreach(log_file ${logs})
  file(READ ${log_file} log)
  foreach(line "<= [OK] ProgImp Library Loaded ok." "> prog 'Package Consumer'"
               "consumer: settings.txt gives the bar 255 255 0" "-Shutdown Core")
    string(FIND "${log}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the bundle's log lacks '${line}':\n${log}")
    endif()
  endforeach()
endforeach()
# Both runs counted their start in the per-user folder.
# The folder of the exact name "Package Consumer": the mapped name, '~' and a hash.
file(GLOB user_folder ${WORK_DIR}/xdg/quola/Package_Consumer~*)
file(READ ${user_folder}/starts.txt starts)
if(NOT starts STREQUAL "2")
  message(FATAL_ERROR "the bundle's runs counted '${starts}' starts in their per-user folder")
endif()
# The golden test's run has a per-user folder of its own: the player's (or developer's)
# saves, here those of the runs above, leave its frames (which show the start count)
# as they were.
execute_process(COMMAND env XDG_DATA_HOME=${WORK_DIR}/xdg ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/build
                        --output-on-failure RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "the consumer's golden test read the saves of the per-user folder outside it")
endif()
file(READ ${game}/logs/quo_0002.log log)
string(FIND "${log}" "> no prog.dll in the current directory: the game folder is the executable's\n> game folder '/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host started by its path did not say where it found the game:\n${log}")
endif()
# Started through a link elsewhere (~/.local/bin/<id>, here a relative one), the launcher
# still finds the game beside itself.
file(MAKE_DIRECTORY ${WORK_DIR}/bin)
file(CREATE_LINK ../player/package-consumer/package-consumer ${WORK_DIR}/bin/package-consumer SYMBOLIC)
execute_process(COMMAND env CONSUMER_QUIT_AFTER=5 XDG_DATA_HOME=${WORK_DIR}/xdg timeout 60 ${WORK_DIR}/bin/package-consumer
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE r)
if(NOT r EQUAL 0 OR NOT EXISTS ${game}/logs/quo_0003.log)
  message(FATAL_ERROR "the bundle did not run through a link to its launcher: ${r}")
endif()
# The desktop entry, installed with the bundle's own paths.
execute_process(COMMAND env XDG_DATA_HOME=${WORK_DIR}/xdg ${player}/package-consumer/package-consumer
                        --install-desktop-entry RESULT_VARIABLE r OUTPUT_QUIET)
file(READ ${WORK_DIR}/xdg/applications/package-consumer.desktop entry)
string(FIND "${entry}" "Exec=\"${player}/package-consumer/package-consumer\"" at)
if(NOT r EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the desktop entry was not installed with the bundle's paths:\n${entry}")
endif()
# Unpacked under a folder whose name a launcher would read as a variable, or that holds
# a control character (a tab): refused, no entry.
file(REMOVE_RECURSE ${WORK_DIR}/xdg)
foreach(odd "odd$HOME" "odd\tname")
  file(MAKE_DIRECTORY "${WORK_DIR}/${odd}")
  file(COPY ${player}/package-consumer DESTINATION "${WORK_DIR}/${odd}")
  execute_process(COMMAND env XDG_DATA_HOME=${WORK_DIR}/xdg "${WORK_DIR}/${odd}/package-consumer/package-consumer"
                          --install-desktop-entry RESULT_VARIABLE r OUTPUT_QUIET ERROR_VARIABLE err)
  if(r EQUAL 0 OR EXISTS ${WORK_DIR}/xdg/applications/package-consumer.desktop OR NOT err MATCHES "cannot add a desktop entry")
    message(FATAL_ERROR "a desktop entry was written for the path '${WORK_DIR}/${odd}': ${r} ${err}")
  endif()
endforeach()
# A bundle's INI that turns developer mode on, as the host reads quola.ini, is warned
# of when CMake configures; the others are not.
set(ini_cases
  "developer_mode 1\n|warned" "log_to_file 1\ndeveloper_mode7\n|warned" "developer_mode -2\r\n|warned"
  "developer_mode 0\n|quiet" "# developer_mode 1\n|quiet" "log_to_file 1 developer_mode 1\n|quiet"
  "developer_mode 1\ndeveloper_mode 0\n|quiet" "developer_mode=1\n|quiet")
set(n 0)
foreach(entry IN LISTS ini_cases)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 text)
  list(GET entry 1 expected)
  math(EXPR n "${n} + 1")
  file(WRITE ${WORK_DIR}/ini-${n}.ini "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCONSUMER_INI=${WORK_DIR}/ini-${n}.ini
                  RESULT_VARIABLE r OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(warned quiet)
  if(out MATCHES "turns[ \n]+developer[ \n]+mode[ \n]+on")  # CMake wraps the warning's lines
    set(warned warned)
  endif()
  if(NOT r EQUAL 0 OR NOT warned STREQUAL expected)
    message(FATAL_ERROR "configuring with the bundle's INI '${text}' was ${warned}, not ${expected} (exit ${r}):\n${out}")
  endif()
endforeach()
