#!/bin/sh
# Speaks one prompt with espeak-ng's Mandarin voice and evens it out with sox.
#   speak.sh OUT_WAV TEXT
set -eu
# The Mandarin voice that reads Latin letters as pinyin: the plain "cmn" voice turns characters into
# tone-numbered pinyin and then reads those letters and digits in English ("你好" as "ni three hao
# three"), so every prompt came out wrong.
out=$1 text=$2
raw="$out.raw.wav"
mkdir -p "$(dirname "$out")"
espeak-ng -v cmn-latn-pinyin -s 140 -w "$raw" "$text"
sox "$raw" -r 22050 -c 1 -b 16 "$out" norm -1 pad 0 0.2
rm -f "$raw"
