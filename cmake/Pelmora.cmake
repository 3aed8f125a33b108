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

# pelmora_test(NAME LABEL label SOURCES... DEPS... [GUI] [SERIAL] [TIMEOUT seconds]): one test program
# per folder of tests/, every test case a CTest test of its own, run headless, each within TIMEOUT
# seconds (120 unless given). SERIAL cases run alone: they drive
# the real binary with timed clicks, which a machine busy with the other tests would outrun. Tests
# read the shipped assets where the app reads them, in the assets tree (PELMORA_ASSETS_DIR), and
# only committed sources from the source tree (PELMORA_SOURCE_DIR). Every property takes a single
# value: the discovered tests receive them as one flat list, where a second environment entry would
# be read as a property name and every property after it lost. The media backend needs no entry:
# the engine picks FFmpeg itself.
function(pelmora_test name)
  cmake_parse_arguments(ARG "GUI;SERIAL" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PELMORA_WARNINGS})
  target_compile_definitions(${name} PRIVATE PELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             PELMORA_ASSETS_DIR="${PELMORA_ASSETS_DIR}")
  add_dependencies(${name} pelmora_assets)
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
               ENVIRONMENT QT_QPA_PLATFORM=offscreen
               TIMEOUT ${ARG_TIMEOUT}
               RUN_SERIAL ${serial})
endfunction()

# The app's assets tree, beside the pelmora binary: the committed assets of assets/ copied in, and
# every drawing, voice, preset and key that the build makes written straight into it. The app, the
# tests and the install read it; the source tree holds only what is committed.
set(PELMORA_ASSETS_DIR ${CMAKE_BINARY_DIR}/app/assets)
add_custom_target(pelmora_assets ALL)
# `cmake --install` puts the binary in bin/ and the assets tree in the data folder, relative to the
# prefix.
include(GNUInstallDirs)
set(PELMORA_INSTALL_ASSETS ${CMAKE_INSTALL_DATADIR}/pelmora/assets)

# pelmora_generated_assets(TARGET FILES...): a target that builds FILES of the assets tree with the
# calling folder's custom commands, built with the assets tree.
function(pelmora_generated_assets target)
  add_custom_target(${target} ALL DEPENDS ${ARGN})
  add_dependencies(pelmora_assets ${target})
  set_property(GLOBAL APPEND PROPERTY PELMORA_GENERATED_ASSETS ${ARGN})
endfunction()

# pelmora_svg_art(TARGET FOLDER): renders every SVG drawing of the calling folder to FOLDER/*.png
# of the assets tree with tools/render-svg; the PNGs are not kept in the repository.
function(pelmora_svg_art target folder)
  file(GLOB drawings CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.svg)
  set(out ${PELMORA_ASSETS_DIR}/${folder})
  set(pngs)
  foreach(svg ${drawings})
    get_filename_component(name ${svg} NAME_WE)
    list(APPEND pngs ${out}/${name}.png)
    add_custom_command(OUTPUT ${out}/${name}.png
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:render-svg> ${out} ${svg}
      DEPENDS render-svg ${svg}
      COMMENT "Drawing ${folder}/${name}.png")
  endforeach()
  pelmora_generated_assets(${target} ${pngs})
endfunction()

# pelmora_voices(TARGET FOLDER LIST): speaks every line "name|text" of the calling folder's LIST
# file to FOLDER/name.wav of the assets tree; the recordings are not kept in the repository. Each
# recording depends on its own line only (kept in the build tree), so editing one line speaks one
# voice again, and the build speaks them in parallel.
function(pelmora_voices target folder list)
  set(list_file ${CMAKE_CURRENT_SOURCE_DIR}/${list})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines ENCODING UTF-8)
  set(out ${PELMORA_ASSETS_DIR}/${folder})
  set(speak ${CMAKE_SOURCE_DIR}/tools/voices/speak.sh)
  set(stamps ${CMAKE_CURRENT_BINARY_DIR}/${target}_lines)
  set(wavs)
  foreach(line ${lines})
    if(NOT line MATCHES "^([A-Za-z0-9_]+)\\|(.+)$")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(text ${CMAKE_MATCH_2})
    # Rewritten only when the line changes, so its recording is made again only then.
    file(CONFIGURE OUTPUT ${stamps}/${name}.txt CONTENT "${text}\n" @ONLY)
    list(APPEND wavs ${out}/${name}.wav)
    add_custom_command(OUTPUT ${out}/${name}.wav
      COMMAND ${speak} ${out}/${name}.wav ${text}
      DEPENDS ${speak} ${stamps}/${name}.txt
      COMMENT "Speaking ${folder}/${name}.wav")
  endforeach()
  pelmora_generated_assets(${target} ${wavs})
endfunction()

# pelmora_trusted_key_names(VAR): the names, relative to the assets tree, under which the public
# keys of PELMORA_TRUSTED_KEYS are shipped (keys/FILE_NAME each).
function(pelmora_trusted_key_names var)
  set(names)
  foreach(key ${PELMORA_TRUSTED_KEYS})
    get_filename_component(name ${key} NAME)
    if("keys/${name}" IN_LIST names)
      message(FATAL_ERROR "PELMORA_TRUSTED_KEYS names two keys called ${name}; each is shipped under its file name")
    endif()
    list(APPEND names keys/${name})
  endforeach()
  set(${var} ${names} PARENT_SCOPE)
endfunction()

# pelmora_source_assets(): copies every file of the source tree's assets/ into the assets tree, once
# all generators are known. A file that a generator makes is left out with a warning: a checkout
# built when the generators wrote into assets/ may still hold their old output there.
function(pelmora_source_assets)
  set(src ${CMAKE_SOURCE_DIR}/assets)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*)
  get_property(generated GLOBAL PROPERTY PELMORA_GENERATED_ASSETS)
  set(copies)
  set(shadowed)
  foreach(rel ${files})
    set(out ${PELMORA_ASSETS_DIR}/${rel})
    if(out IN_LIST generated)
      list(APPEND shadowed assets/${rel})
      continue()
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy ${src}/${rel} ${out}
      DEPENDS ${src}/${rel}
      VERBATIM)
    list(APPEND copies ${out})
  endforeach()
  if(shadowed)
    list(JOIN shadowed "\n  " shown)
    message(WARNING "The build makes these files in ${PELMORA_ASSETS_DIR}, so the copies in the "
                    "source tree are not used; delete them if an earlier build left them:\n  ${shown}")
  endif()
  add_custom_target(source_assets ALL DEPENDS ${copies})
  add_dependencies(pelmora_assets source_assets)
endfunction()
