#!/usr/bin/env bash
# Builds the development server's content folder: the signed sample packages (built by content/)
# go under packages/, and classes.json from dev-content/ lists the courses that point at them. The
# common package also goes to the shipped data folder as a preset zip, so that a first start
# installs it without a network.
#   make-dev-content.sh SOURCE SAMPLES OUT PRESETS
set -euo pipefail
src=$1 samples=$2 out=$3 presets=$4
staging="$out.tmp"
rm -rf "$staging"
mkdir -p "$staging/packages" "$presets/lessons"
for zip in "$samples"/*.zip; do
  cp "$zip" "$staging/packages/"
done
# The samples are packed at version 1; the class list and the preset name must agree with that.
rm -f "$presets/lessons"/common_v*.zip
cp "$samples/common.zip" "$presets/lessons/common_v1.zip"
cp "$src/classes.json" "$staging/classes.json"
# The edu runtime: its content groups on the server, its core shipped with the app.
mkdir -p "$staging/edu/Linux" "$presets/Zip/Linux"
cp "$samples/edu/groups/"*.zip "$staging/edu/Linux/"
cp "$samples/edu/common.zip" "$presets/Zip/Linux/common.zip"
cp "$samples/edu/appversion" "$presets/appversion"
rm -rf "$out"
mv "$staging" "$out"
