# quola_add_game_bundle(TARGET module [DATA dir | PAKS pak-targets...] [FILES files...]
#                       NAME "My Game" [ICON png] [INI file])
# A folder and a .tar.gz that a player unpacks and starts with one command:
#   <id>/quola, picture_codec.dll, prog.dll, the paks, the FILES, quola.ini,
#   <id> (the launcher), <id>.desktop and <id>.png
# where <id> is NAME in lower case with every run of other characters than letters and
# digits made one '-' ("My Game" gives my-game). The paks are the quola_add_pak targets
# of PAKS, or DATA packed by a pak target of the bundle's own (<module>_bundle_data);
# FILES are copied beside them by name (a folder with what it holds). The target
# <module>_bundle builds it in ${CMAKE_CURRENT_BINARY_DIR}/<id>/ and <id>.tar.gz; its
# properties QUOLA_BUNDLE_DIR and QUOLA_BUNDLE_ARCHIVE hold the paths. ICON defaults to
# Quola's icon, INI to a quola.ini with log_to_file 1; an INI that turns developer mode
# on is shipped as it is, with a warning at configure time.
set(_QUOLA_BUNDLE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The value that the host reads for developer_mode from the file ini, as it reads
# quola.ini (lines over 510 characters aside): each line goes to the first key found in
# it, which must start the line; the last line that sets the key counts. Sets <out> to
# the line that turns it on, or "".
function(_quola_ini_developer_mode ini out)
  set(${out} "" PARENT_SCOPE)
  file(SIZE "${ini}" bytes)
  if(bytes GREATER 1048576)
    return()  # the host does not read it
  endif()
  # Read whole and cut at line feeds by hand: file(STRINGS) would also cut at a vertical
  # tab or a form feed, which the host reads as white space. A ';' (which would cut a
  # list element) becomes a ',', which is as far from a setting.
  file(READ "${ini}" text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  string(ASCII 11 vertical_tab)
  string(ASCII 12 form_feed)
  set(on "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\r.*" "" line "${line}")
    set(first "")
    foreach(key enable_console console_toggle_key log_to_file developer_mode)
      string(FIND "${line}" "${key}" at)
      if(NOT at EQUAL -1)
        set(first ${key})
        break()
      endif()
    endforeach()
    if(first STREQUAL "developer_mode" AND line MATCHES "^developer_mode[ \t${vertical_tab}${form_feed}]*[+-]?([0-9]+)")
      if(CMAKE_MATCH_1 MATCHES "[1-9]")
        set(on "${line}")
      else()
        set(on "")
      endif()
    endif()
  endforeach()
  set(${out} "${on}" PARENT_SCOPE)
endfunction()

function(quola_add_game_bundle)
  cmake_parse_arguments(B "" "TARGET;DATA;NAME;ICON;INI" "PAKS;FILES" ${ARGN})
  foreach(required TARGET NAME)
    if(NOT B_${required})
      message(FATAL_ERROR "quola_add_game_bundle: ${required} is missing")
    endif()
  endforeach()
  if(B_DATA AND B_PAKS)
    message(FATAL_ERROR "quola_add_game_bundle(TARGET ${B_TARGET}): DATA or PAKS, not both (DATA is a pak "
                        "target of the bundle's own; pack the folder with quola_add_pak and name it in PAKS)")
  endif()
  string(TOLOWER "${B_NAME}" id)
  string(REGEX REPLACE "[^a-z0-9]+" "-" id "${id}")
  string(REGEX REPLACE "^-+" "" id "${id}")
  string(REGEX REPLACE "-+$" "" id "${id}")
  if(id STREQUAL "")
    set(id game)
  endif()
  if(NOT B_ICON)
    set(B_ICON "${_QUOLA_BUNDLE_DIR}/quola-game-icon.png")
  endif()
  get_filename_component(icon "${B_ICON}" ABSOLUTE)

  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${id}")
  set(archive "${CMAKE_CURRENT_BINARY_DIR}/${id}.tar.gz")
  # The names the bundle's own files take: a pak or a loose file may not take them.
  set(taken quola picture_codec.dll prog.dll quola.ini ${id} ${id}.desktop ${id}.png logs screenshots)
  # The paks, copied in with the other files.
  set(paks ${B_PAKS})
  if(B_DATA)
    set(paks ${B_TARGET}_bundle_data)
    quola_add_pak(${B_TARGET}_bundle_data DIR "${B_DATA}")
  endif()
  set(pak_copy "")
  set(pak_files "")
  foreach(p ${paks})
    if(TARGET ${p})
      get_target_property(pak ${p} QUOLA_PAK_FILE)
      if(NOT pak)
        message(FATAL_ERROR "quola_add_game_bundle(TARGET ${B_TARGET}): PAKS names ${p}, which is not a "
                            "quola_add_pak target")
      endif()
      get_filename_component(pak_name "${pak}" NAME)
      if(pak_name IN_LIST taken)
        message(FATAL_ERROR "quola_add_game_bundle(TARGET ${B_TARGET}): two paks named ${pak_name}")
      endif()
      list(APPEND taken ${pak_name})
    endif()
    # A target made after this call is found when the build is generated.
    list(APPEND pak_files "$<TARGET_PROPERTY:${p},QUOLA_PAK_FILE>")
  endforeach()
  if(pak_files)
    set(pak_copy COMMAND ${CMAKE_COMMAND} -E copy ${pak_files} "${folder}/")
  endif()
  # The loose files, by name; those of a folder that exists now are dependencies too.
  set(files "")
  set(file_depends "")
  foreach(f ${B_FILES})
    get_filename_component(f "${f}" ABSOLUTE)
    get_filename_component(file_name "${f}" NAME)
    if(file_name IN_LIST taken)
      message(FATAL_ERROR "quola_add_game_bundle(TARGET ${B_TARGET}): FILES names ${f}, whose name "
                          "${file_name} the bundle gives to a file of its own or another file (the host's "
                          "settings go in INI)")
    endif()
    list(APPEND taken ${file_name})
    list(APPEND files "${f}")
    if(IS_DIRECTORY "${f}")
      file(GLOB_RECURSE inside CONFIGURE_DEPENDS "${f}/*")
      list(APPEND file_depends ${inside})
    else()
      list(APPEND file_depends "${f}")
    endif()
  endforeach()
  set(files_copy "")
  if(files)
    string(REPLACE ";" "|" joined "${files}")
    set(files_copy COMMAND ${CMAKE_COMMAND} "-DFILES=${joined}" "-DDESTINATION=${folder}"
                           -P "${_QUOLA_BUNDLE_DIR}/QuolaCopyInto.cmake")
  endif()

  # The launcher, the desktop entry and quola.ini, made now.
  set(made "${CMAKE_CURRENT_BINARY_DIR}/${B_TARGET}_bundle_files")
  file(MAKE_DIRECTORY "${made}")
  file(WRITE "${made}/${id}" "#!/bin/sh
# Starts ${B_NAME} from the folder this script is in: the game's files lie beside it.
#   ./${id}                          play
#   ./${id} --install-desktop-entry  add the game, with this folder's paths, to the
#                                    desktop's application menu
set -e
# Started through a link (~/.local/bin/${id} to this script), the game's files lie
# beside the script itself, not beside the link: each link is followed first.
self=$0
hops=0
while [ -L \"$self\" ]; do
  hops=$((hops + 1))
  if [ \"$hops\" -gt 40 ]; then
    echo \"cannot start ${id}: too many links from $0\" >&2
    exit 1
  fi
  target=$(readlink \"$self\")
  case \"$target\" in
    /*) self=$target ;;
    *) self=$(dirname \"$self\")/$target ;;
  esac
done
here=$(cd \"$(dirname \"$self\")\" && pwd)
if [ \"\${1:-}\" = --install-desktop-entry ]; then
  # A desktop entry cannot hold these in a path without two layers of escapes that
  # launchers read differently, nor control characters at all: refuse rather than write
  # an entry that is not valid or runs something else.
  case \"$here\" in
    *[\\\"\\`\\$\\\\%[:cntrl:]]*)
      echo \"cannot add a desktop entry: the folder's path holds a quote, \\`, \\$, \\\\, % or a control character (a tab, a line break): $here\" >&2
      exit 1 ;;
  esac
  apps=\"\${XDG_DATA_HOME:-$HOME/.local/share}/applications\"
  mkdir -p \"$apps\"
  while IFS= read -r line; do
    case \"$line\" in
      Exec=*) printf 'Exec=\"%s/${id}\"\\n' \"$here\" ;;
      Icon=*) printf 'Icon=%s/${id}.png\\n' \"$here\" ;;
      Path=*) printf 'Path=%s\\n' \"$here\" ;;
      *) printf '%s\\n' \"$line\" ;;
    esac
  done < \"$here/${id}.desktop\" > \"$apps/${id}.desktop\"
  echo \"added $apps/${id}.desktop\"
  exit 0
fi
cd \"$here\"
exec ./quola
")
  file(CHMOD "${made}/${id}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  file(WRITE "${made}/${id}.desktop" "[Desktop Entry]
Type=Application
Name=${B_NAME}
Comment=${B_NAME}, a Quola game
Exec=${id}
Path=.
Icon=${id}
Terminal=false
Categories=Game;
")
  if(B_INI)
    get_filename_component(ini "${B_INI}" ABSOLUTE)
    # The file reaches players as it is: developer mode there would reload any prog.dll
    # written into the game folder and tell the game it runs for its developer.
    if(EXISTS "${ini}" AND NOT IS_DIRECTORY "${ini}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ini}")
      _quola_ini_developer_mode("${ini}" developer_line)
      if(NOT developer_line STREQUAL "")
        message(WARNING "quola_add_game_bundle(TARGET ${B_TARGET}): the INI ${ini} turns developer mode on "
                        "('${developer_line}'), and the bundle ships it to players as it is: give the bundle "
                        "an INI without it")
      endif()
    endif()
  else()
    set(ini "${made}/quola.ini")
    file(WRITE "${ini}" "log_to_file 1\n")
  endif()

  add_custom_command(OUTPUT "${archive}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${folder}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Quola::quola>" "${folder}/quola"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Quola::picture_codec>" "${folder}/picture_codec.dll"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${B_TARGET}>" "${folder}/prog.dll"
    COMMAND ${CMAKE_COMMAND} -E copy "${made}/${id}" "${made}/${id}.desktop" "${folder}/"
    ${pak_copy}
    ${files_copy}
    COMMAND ${CMAKE_COMMAND} -E copy "${ini}" "${folder}/quola.ini"
    COMMAND ${CMAKE_COMMAND} -E copy "${icon}" "${folder}/${id}.png"
    COMMAND ${CMAKE_COMMAND} -E tar czf "${archive}" "${id}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DEPENDS ${B_TARGET} ${paks} ${pak_files} ${file_depends} Quola::quola Quola::picture_codec "${icon}" "${ini}"
    COMMENT "Bundling ${B_NAME} into ${id}.tar.gz"
    VERBATIM)
  add_custom_target(${B_TARGET}_bundle ALL DEPENDS "${archive}")
  set_target_properties(${B_TARGET}_bundle PROPERTIES QUOLA_BUNDLE_DIR "${folder}" QUOLA_BUNDLE_ARCHIVE "${archive}")
endfunction()
