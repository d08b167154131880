# Keeps includes running one way: net < forum < bot < files < ui < app, and files < cli.
#
#   vantrel_layer(<target> <layer> [USES <lower layer>...])
#
# adds a build step to <target> that reads every source and header in the
# current folder and fails the build when one includes "<layer>/..." of a
# layer that is neither <layer> itself nor one it USES. Linking follows the
# same order, so a lower library cannot reach a higher one's code either.
# This file also runs as a script (cmake -P) to do the reading itself.

set(VANTREL_LAYERS net forum bot files ui app cli)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  set(failed "")
  foreach(file IN LISTS FILES)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"([a-z_]+)/" _ "${line}")
      set(included "${CMAKE_MATCH_1}")
      if(included IN_LIST VANTREL_LAYERS AND NOT included IN_LIST ALLOWED)
        string(STRIP "${line}" line)
        list(APPEND failed "${file}: ${line} (${LAYER} may include only: ${ALLOWED})")
      endif()
    endforeach()
  endforeach()
  if(failed)
    list(JOIN failed "\n" message)
    message(FATAL_ERROR "An include runs up a layer:\n${message}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

set(VANTREL_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vantrel_layer target layer)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  if(NOT layer IN_LIST VANTREL_LAYERS)
    message(FATAL_ERROR "vantrel_layer: unknown layer ${layer}")
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layer-checked)
  set(allowed ${layer} ${ARG_USES})
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} "-DALLOWED=${allowed}" "-DFILES=${files}" -DSTAMP=${stamp}
            -P ${VANTREL_LAYER_SCRIPT}
    DEPENDS ${files} ${VANTREL_LAYER_SCRIPT}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
