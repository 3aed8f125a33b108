# The ids of the sample packages that content/ builds into build/content/<id>.zip.
include(${CMAKE_CURRENT_LIST_DIR}/pinyin/pinyin.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/literacy/literacy.cmake)

# The literacy lessons before this position are written by hand.
set(PELMORA_LITERACY_FIRST_MADE 4)
set(PELMORA_TEXTBOOK ${CMAKE_CURRENT_LIST_DIR}/literacy/textbook.txt)

function(pelmora_sample_ids out)
  pelmora_pinyin_ids(pinyin)
  pelmora_literacy_course(${PELMORA_TEXTBOOK} ${PELMORA_LITERACY_FIRST_MADE} "" literacy)
  set(${out} common ${pinyin} l00sz001 l00sz002 l00sz003 ${literacy} PARENT_SCOPE)
endfunction()
