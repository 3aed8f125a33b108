#!/usr/bin/env bash
# Start-up: from launch to the first rendered frame, saved as PNG (the file's time of writing), next
# to a bare Qt Quick window that shows one text and saves its first frame the same way. The time
# to the process's exit is shown too; the app's includes what it goes on to do after its first
# frame (the next scene, the study database) until its quit takes effect. Three starts of the
# app, each measured beside the bare window, the two taking turns run by run:
#   first start       a fresh data folder: the consent scene
#   consent pending   a data folder the app has run in before, no consent given: the consent scene
#   consent given     consent stored: the consent scene goes straight on to the splash video; the
#                     splash scene's first frame, the app's second, is the one measured
# Everything runs headless (offscreen, software rendering), pinned to one core (CPU, default 3).
# Prints, for each start, the min and median of both and the app's median over the bare window's.
#
#   bench/startup.sh [BUILD_DIR]      (default: build; a Release or RelWithDebInfo tree)
#   RUNS=30 CPU=3 bench/startup.sh
#
# Needs sqlite3 and taskset.
set -euo pipefail
BUILD=${1:-build}
CPU=${CPU:-3}
RUNS=${RUNS:-30}
[ -x "$BUILD/app/pelmora" ] && [ -x "$BUILD/bench/bare_window" ] || {
  echo "build first: cmake --build $BUILD --target pelmora bare_window" >&2
  exit 1
}
for tool in sqlite3 taskset python3; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QT_MEDIA_BACKEND=ffmpeg

app() {  # DATA [FRAMES]
  taskset -c "$CPU" "$BUILD/app/pelmora" --headless --data-dir "$1" --screenshot "$work/shot.png" --frames "${2:-1}" >/dev/null 2>&1
}
bare() { taskset -c "$CPU" "$BUILD/bench/bare_window" "$work/shot.png" >/dev/null 2>&1; }

# The data folders of the later starts, made by a run of the app itself.
app "$work/pending"
cp -a "$work/pending" "$work/given"
sqlite3 "$work/given/prefs.sqlite3" "INSERT OR REPLACE INTO prefs(key, type, value) VALUES('is_ok_agreement', 1, 1)"

prepare() {  # the data folder of a start, made afresh before each run
  case $1 in
    first) rm -rf "$work/run" ;;
    pending) rm -rf "$work/run" && cp -a "$work/pending" "$work/run" ;;
    given) rm -rf "$work/run" && cp -a "$work/given" "$work/run" ;;
  esac
}
ms() {  # COMMAND...: milliseconds from its launch to its picture written, and to its exit
  rm -f "$work/shot.png"
  local t0=$EPOCHREALTIME
  "$@"
  local t1=$EPOCHREALTIME
  python3 -c "print(f'{($(stat -c %.9Y "$work/shot.png") - $t0) * 1000:.2f} {($t1 - $t0) * 1000:.2f}')"
}

for start in first pending given; do
  frames=1
  [ $start = given ] && frames=2
  for _ in 1 2 3; do prepare $start; app "$work/run" $frames; bare; done  # warm the caches
  : >"$work/app.txt"
  : >"$work/bare.txt"
  for ((i = 0; i < RUNS; i++)); do
    prepare $start
    if ((i % 2)); then
      ms app "$work/run" $frames >>"$work/app.txt"
      ms bare >>"$work/bare.txt"
    else
      ms bare >>"$work/bare.txt"
      ms app "$work/run" $frames >>"$work/app.txt"
    fi
  done
  python3 - "$start" "$work/app.txt" "$work/bare.txt" <<'EOF'
import statistics, sys
name, app, bare = sys.argv[1], *[[l.split() for l in open(f)] for f in sys.argv[2:]]
for what, column in (("first frame", 0), ("exit", 1)):
    a, b = [float(r[column]) for r in app], [float(r[column]) for r in bare]
    ma, mb = statistics.median(a), statistics.median(b)
    print(f"{name:8} to {what:11}: app min {min(a):6.1f} median {ma:6.1f} ms | bare window min {min(b):6.1f} median {mb:6.1f} ms | {ma / mb:.2f}x")
EOF
done
