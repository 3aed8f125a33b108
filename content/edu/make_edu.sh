#!/bin/sh
# Builds the edu runtime's sample content: the core packed and signed as "common.zip" with
# "appversion", and one content group per subject, each a signed package of its manifest bundle,
# its bundle (scene, pictures rendered from SVG, voices spoken by espeak-ng's Mandarin voice and
# evened out by sox) and its index file.
#   make_edu.sh SRC_DIR OUT_DIR KEY LESSON_PACK
set -eu
src=$1 out=$2 key=$3 pack=$4
speak="$src/../../tools/voices/speak.sh"
version=1
rm -rf "$out"
mkdir -p "$out/staging/core" "$out/groups"
printf '%s' "$version" > "$out/staging/core/coreversion"
cp "$src/core/core.js" "$out/staging/core/$version.dll"
"$pack" pack "$out/staging/core" --id core --version "$version" --key "$key" --out "$out/common.zip"
printf '%s_1' "$version" > "$out/appversion"

for group in Sx Sw En; do
  low=$(printf '%s' "$group" | tr 'A-Z' 'a-z')
  bundle="$out/staging/$low/bundle"
  pkg="$out/staging/$low/pkg"
  manifest="$out/staging/$low/manifest"
  mkdir -p "$bundle/Assets/$group/Pictures" "$bundle/Assets/$group/Voices" "$bundle/Assets/$group/Scenes" "$pkg" "$manifest"
  for svg in "$src/$low/pictures/"*.svg "$src/shared/"*.svg; do
    rsvg-convert -o "$bundle/Assets/$group/Pictures/$(basename "$svg" .svg).png" "$svg"
  done
  while IFS='|' read -r name text; do
    [ -n "$name" ] || continue
    "$speak" "$bundle/Assets/$group/Voices/$name.wav" "$text"
  done < "$src/$low/voices.txt"
  background=$(cat "$src/$low/background")
  sed "s/@BG@/$background/" "$src/shared/Main.json" > "$bundle/Assets/$group/Scenes/Main.json"
  (cd "$bundle" && bsdtar --format zip -cf "$pkg/${low}_main" Assets)
  printf '{"bundles":["%s_main"],"dependencies":{"%s_main":[]}}' "$low" "$low" > "$manifest/AssetBundleManifest"
  (cd "$manifest" && bsdtar --format zip -cf "$pkg/$group" AssetBundleManifest)
  {
    printf '{"bundles":["%s_main"],"dirs":["Assets/%s/Pictures","Assets/%s/Voices","Assets/%s/Scenes"],"hashs":[],"assets":[' \
      "$low" "$group" "$group" "$group"
    sep=
    dir=0
    for folder in Pictures Voices Scenes; do
      for file in "$bundle/Assets/$group/$folder/"*; do
        printf '%s{"bundle":0,"dir":%d,"name":"%s"}' "$sep" "$dir" "$(basename "$file")"
        sep=,
      done
      dir=$((dir + 1))
    done
    printf ']}'
  } > "$pkg/${low}_index.txt"
  "$pack" pack "$pkg" --id "$low" --version 1 --key "$key" --out "$out/groups/$low.zip"
done
rm -rf "$out/staging"
