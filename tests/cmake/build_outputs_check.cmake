# Fails when a rule of the build writes a file outside the build tree: whatever the build makes
# (drawings, voices, packages, keys) belongs to one build tree, so two trees of one checkout never
# overwrite each other and deleting one leaves the others whole.
#   cmake -DNINJA=... -DBUILD_DIR=... -P build_outputs_check.cmake
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t targets all
                OUTPUT_VARIABLE listing RESULT_VARIABLE code ERROR_VARIABLE error)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "ninja could not list the build's targets: ${error}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(outside)
set(rules 0)
foreach(line IN LISTS lines)
  # Each line is "OUTPUT: RULE"; phony edges only name files, such as the CMakeLists.txt they watch.
  if(NOT line MATCHES "^(.+): ([^ ]+)$" OR CMAKE_MATCH_2 STREQUAL "phony")
    continue()
  endif()
  math(EXPR rules "${rules} + 1")
  get_filename_component(output "${CMAKE_MATCH_1}" ABSOLUTE BASE_DIR "${BUILD_DIR}")
  string(FIND "${output}/" "${BUILD_DIR}/" at)
  if(NOT at EQUAL 0)
    list(APPEND outside "${output}")
  endif()
endforeach()
if(rules EQUAL 0)
  message(FATAL_ERROR "ninja listed no outputs in ${BUILD_DIR}:\n${listing}")
endif()
if(outside)
  list(JOIN outside "\n  " shown)
  message(FATAL_ERROR "The build writes outside its build tree ${BUILD_DIR}:\n  ${shown}")
endif()
message(STATUS "all ${rules} outputs lie in ${BUILD_DIR}")
