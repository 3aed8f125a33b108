#!/usr/bin/env bash
# Whole-process start-up: from launch to the first rendered frame of the consent scene, saved as
# PNG, next to a bare Qt Quick window that shows one text and saves its first frame the same way.
# Both run headless (offscreen, software rendering) in one hyperfine run.
#
#   bench/startup.sh [BUILD_DIR]      (default: build; a Release or RelWithDebInfo tree)
#
# Needs hyperfine (Debian package "hyperfine"). Each app run starts from a fresh data folder, as a
# first start does.
set -euo pipefail
BUILD=${1:-build}
[ -x "$BUILD/app/pelmora" ] && [ -x "$BUILD/bench/bare_window" ] || {
  echo "build first: cmake --build $BUILD --target pelmora bare_window" >&2
  exit 1
}
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QT_MEDIA_BACKEND=ffmpeg
hyperfine --warmup 3 --runs "${RUNS:-30}" -N \
  --prepare "rm -rf $work/data" \
  --command-name "bare Qt Quick window" "$BUILD/bench/bare_window $work/bare.png" \
  --command-name "pelmora consent scene" "$BUILD/app/pelmora --headless --data-dir $work/data --screenshot $work/app.png --frames 1" \
  --export-markdown "$work/result.md"
cat "$work/result.md"
