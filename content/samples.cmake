# The ids of the sample packages that content/ builds into build/content/<id>.zip.
include(${CMAKE_CURRENT_LIST_DIR}/pinyin/pinyin.cmake)

function(pelmora_sample_ids out)
  pelmora_pinyin_ids(pinyin)
  set(${out} common ${pinyin} l00sz001 l00sz002 l00sz003 PARENT_SCOPE)
endfunction()
