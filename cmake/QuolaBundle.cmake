# quola_add_game_bundle(TARGET module [DATA dir] NAME "My Game" [ICON png] [INI file])
# A folder and a .tar.gz that a player unpacks and starts with one command:
#   <id>/quola, picture_codec.dll, prog.dll, <data>.pak (when DATA is given), quola.ini,
#   <id> (the launcher), <id>.desktop and <id>.png
# where <id> is NAME in lower case with every run of other characters than letters and
# digits made one '-' ("My Game" gives my-game). The target <module>_bundle builds it in
# ${CMAKE_CURRENT_BINARY_DIR}/<id>/ and <id>.tar.gz; its properties QUOLA_BUNDLE_DIR and
# QUOLA_BUNDLE_ARCHIVE hold the paths. ICON defaults to Quola's icon, INI to a quola.ini
# with log_to_file 1.
set(_QUOLA_BUNDLE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(quola_add_game_bundle)
  cmake_parse_arguments(B "" "TARGET;DATA;NAME;ICON;INI" "" ${ARGN})
  foreach(required TARGET NAME)
    if(NOT B_${required})
      message(FATAL_ERROR "quola_add_game_bundle: ${required} is missing")
    endif()
  endforeach()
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
  # The pak, when the game has data: copied in with the other files.
  set(pak_copy "")
  set(pak_depends "")
  if(B_DATA)
    set(pak_target ${B_TARGET}_bundle_data)
    quola_add_pak(${pak_target} DIR "${B_DATA}")
    get_target_property(pak ${pak_target} QUOLA_PAK_FILE)
    set(pak_copy COMMAND ${CMAKE_COMMAND} -E copy "${pak}" "${folder}/")
    set(pak_depends ${pak_target} "${pak}")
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
    COMMAND ${CMAKE_COMMAND} -E copy "${ini}" "${folder}/quola.ini"
    COMMAND ${CMAKE_COMMAND} -E copy "${icon}" "${folder}/${id}.png"
    COMMAND ${CMAKE_COMMAND} -E tar czf "${archive}" "${id}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DEPENDS ${B_TARGET} ${pak_depends} Quola::quola Quola::picture_codec "${icon}" "${ini}"
    COMMENT "Bundling ${B_NAME} into ${id}.tar.gz"
    VERBATIM)
  add_custom_target(${B_TARGET}_bundle ALL DEPENDS "${archive}")
  set_target_properties(${B_TARGET}_bundle PROPERTIES QUOLA_BUNDLE_DIR "${folder}" QUOLA_BUNDLE_ARCHIVE "${archive}")
endfunction()
