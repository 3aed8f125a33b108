#!/usr/bin/env bash
# Builds the development server's content folder from dev-content/: every folder under packages/
# becomes a package signed with the development key, at the version in the .version file beside
# it, and the class lists of classes.json point at them. The common package also goes to the
# shipped data folder as a preset zip, so that a first start installs it without a network.
#   make-dev-content.sh LESSON_PACK KEY SOURCE OUT PRESETS
set -euo pipefail
tool=$1 key=$2 src=$3 out=$4 presets=$5
staging="$out.tmp"
rm -rf "$staging"
mkdir -p "$staging/packages" "$presets/lessons"
for dir in "$src"/packages/*/; do
  id=$(basename "$dir")
  version=$(tr -d '[:space:]' <"$src/packages/$id.version")
  "$tool" pack "$dir" --id "$id" --version "$version" --key "$key" --out "$staging/packages/$id.zip"
  if [ "$id" = common ]; then
    rm -f "$presets/lessons/${id}"_v*.zip
    cp "$staging/packages/$id.zip" "$presets/lessons/${id}_v${version}.zip"
  fi
done
cp "$src/classes.json" "$staging/classes.json"
rm -rf "$out"
mv "$staging" "$out"
