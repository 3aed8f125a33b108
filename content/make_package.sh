#!/bin/sh
# Builds one sample package: its code and pictures copied, SVG pictures rendered to PNG, voice
# prompts spoken by espeak-ng's Mandarin voice and evened out by sox, then packed and signed.
#   make_package.sh SRC_DIR WORK_DIR ID KEY LESSON_PACK OUT_ZIP
set -eu
src=$1 work=$2 id=$3 key=$4 pack=$5 out=$6
rm -rf "$work"
mkdir -p "$work"
cp "$src"/*.dll "$work"/
if [ -d "$src/pictures" ]; then
  mkdir -p "$work/pictures"
  for svg in "$src"/pictures/*.svg; do
    rsvg-convert -o "$work/pictures/$(basename "$svg" .svg).png" "$svg"
  done
fi
if [ -f "$src/voices.txt" ]; then
  mkdir -p "$work/voice"
  while IFS='|' read -r name text; do
    [ -n "$name" ] || continue
    "$(dirname "$0")/../tools/voices/speak.sh" "$work/voice/$name.wav" "$text"
  done < "$src/voices.txt"
fi
"$pack" pack "$work" --id "$id" --version 1 --key "$key" --out "$out"
