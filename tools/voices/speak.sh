#!/bin/sh
# Speaks one prompt with espeak-ng's Mandarin voice and evens it out with sox.
#   speak.sh OUT_WAV TEXT
set -eu
out=$1 text=$2
raw="$out.raw.wav"
mkdir -p "$(dirname "$out")"
espeak-ng -v cmn -s 140 -w "$raw" "$text"
sox "$raw" -r 22050 -c 1 -b 16 "$out" norm -1 pad 0 0.2
rm -f "$raw"
