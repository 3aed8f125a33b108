# Shared helpers for the project's targets.
include(GoogleTest)

set(PELMORA_WARNINGS -Wall -Wextra)
if(PELMORA_WERROR)
  list(APPEND PELMORA_WARNINGS -Werror)
endif()

# pelmora_library(NAME SOURCES... [DEPS ...]): one static library per top folder.
function(pelmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PELMORA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# pelmora_test(NAME LABEL label SOURCES... DEPS... [GUI] [SERIAL]): one test program per folder of
# tests/, every test case a CTest test of its own, run headless. SERIAL cases run alone: they drive
# the real binary with timed clicks, which a machine busy with the other tests would outrun.
function(pelmora_test name)
  cmake_parse_arguments(ARG "GUI;SERIAL" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PELMORA_WARNINGS})
  if(ARG_GUI)
    set(main pelmora_test_main_gui)
  else()
    set(main pelmora_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main} GTest::gtest GTest::gmock)
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_MEDIA_BACKEND=ffmpeg;PELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               TIMEOUT 120
               RUN_SERIAL ${serial})
endfunction()

# pelmora_svg_art(TARGET FOLDER): renders every SVG drawing of the calling folder to
# assets/FOLDER/*.png with tools/render-svg on every build; the PNGs are not kept in the repository.
function(pelmora_svg_art target folder)
  file(GLOB drawings CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.svg)
  set(out ${CMAKE_SOURCE_DIR}/assets/${folder})
  set(pngs)
  foreach(svg ${drawings})
    get_filename_component(name ${svg} NAME_WE)
    list(APPEND pngs ${out}/${name}.png)
    add_custom_command(OUTPUT ${out}/${name}.png
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:render-svg> ${out} ${svg}
      DEPENDS render-svg ${svg}
      COMMENT "Drawing ${folder}/${name}.png")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${pngs})
endfunction()

# pelmora_voices(TARGET FOLDER LIST): speaks every line "name|text" of the calling folder's LIST
# file to assets/FOLDER/name.wav on every build; the recordings are not kept in the repository.
function(pelmora_voices target folder list)
  set(list_file ${CMAKE_CURRENT_SOURCE_DIR}/${list})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines ENCODING UTF-8)
  set(out ${CMAKE_SOURCE_DIR}/assets/${folder})
  set(speak ${CMAKE_SOURCE_DIR}/tools/voices/speak.sh)
  set(wavs)
  foreach(line ${lines})
    if(NOT line MATCHES "^([A-Za-z0-9_]+)\\|(.+)$")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(text ${CMAKE_MATCH_2})
    list(APPEND wavs ${out}/${name}.wav)
    add_custom_command(OUTPUT ${out}/${name}.wav
      COMMAND ${speak} ${out}/${name}.wav ${text}
      DEPENDS ${speak} ${list_file}
      COMMENT "Speaking ${folder}/${name}.wav")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${wavs})
endfunction()
