# Run by the targets of quola_add_pak at every build (cmake -P), after the targets that
# make the tree: lists the tree's files now, and packs them into STAGE/NAME.pak with
# quopak when the pak is missing, the list changed (a file added or removed) or a file
# (or quopak) is newer than the pak. An up-to-date pak is left untouched, so what
# depends on it is not rebuilt.
#   -DDIR=tree -DSTAGE=folder -DNAME=name -DQUOPAK=program -DTARGET=target
if(NOT IS_DIRECTORY "${DIR}")
  message(FATAL_ERROR "quola_add_pak(${TARGET}): ${DIR} is not a folder when the pak is built "
                      "(name what makes it in DEPENDS)")
endif()
set(pak "${STAGE}/${NAME}.pak")
set(manifest "${STAGE}/${NAME}.files")
file(GLOB_RECURSE inputs LIST_DIRECTORIES false RELATIVE "${DIR}" "${DIR}/*")
list(SORT inputs)
string(REPLACE ";" "\n" listed "${inputs}")
set(listed "${listed}\n")

set(reason "")
set(written "")
if(EXISTS "${manifest}")
  file(READ "${manifest}" written)
endif()
if(NOT EXISTS "${pak}")
  set(reason "no pak yet")
elseif(NOT written STREQUAL listed)
  set(reason "files added or removed")
elseif("${QUOPAK}" IS_NEWER_THAN "${pak}")
  set(reason "a new quopak")
else()
  foreach(f ${inputs})
    if("${DIR}/${f}" IS_NEWER_THAN "${pak}")
      set(reason "'${f}' changed")
      break()
    endif()
  endforeach()
endif()
if(reason STREQUAL "")
  return()
endif()

# quopak skips names that start with a dot: a tree of only those packs nothing.
set(packed ${inputs})
list(FILTER packed EXCLUDE REGEX "(^|/)\\.")
list(LENGTH packed count)
if(count EQUAL 0)
  message(WARNING "quola_add_pak(${TARGET}): ${DIR} holds no files to pack: ${NAME}.pak is empty")
endif()
message(STATUS "Building ${NAME}.pak (${count} files; ${reason})")
# The manifest goes first: a build that fails below leaves it saying nothing of the new
# pak, so the next build packs again.
file(REMOVE "${manifest}")
file(REMOVE_RECURSE "${STAGE}/${NAME}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${DIR}/" DESTINATION "${STAGE}/${NAME}")
# quopak writes NAME.pak through a temporary file renamed into place, so a running game
# in developer mode never reads a half-written pak.
execute_process(COMMAND "${QUOPAK}" build "${NAME}" WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "quola_add_pak(${TARGET}): quopak build ${NAME} ended with ${code}")
endif()
file(WRITE "${manifest}" "${listed}")
