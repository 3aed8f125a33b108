#!/usr/bin/env bash
# The app's memory over the child's road, through the real binary against the development server
# (the integration test that walks it: sign-in, Home, the wheel, the pinyin map, the first lesson
# downloaded, played through its tracing to the reward, the map again, Home again). Prints the
# resident memory at each stop, the peak over the whole road (the start-up video included) against
# Home's, and the map after the lesson against the map before it.
#
#   bench/road_memory.sh [BUILD_DIR]    (default: build; RUNS=3 walks)
set -euo pipefail
BUILD=${1:-build}
RUNS=${RUNS:-3}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for ((i = 1; i <= RUNS; i++)); do
  : >"$out"
  PELMORA_ROAD_MEMORY=$out ctest --test-dir "$BUILD" --output-on-failure \
    -R 'ChildRoadIntegration.SignedInTheChildPlaysTheFirstFivePinyinLessons' >/dev/null
  python3 - "$out" <<'PY'
import sys
kb = dict(line.rsplit(' ', 1) for line in open(sys.argv[1]).read().splitlines())
kb = {k: int(v) for k, v in kb.items()}
stops = ' '.join(f"{k} {v / 1024:.0f} MB" for k, v in kb.items())
print(f"{stops} | peak/home {kb['peak'] / kb['home']:.2f}x | map again/map {kb['map again'] / kb['map']:.2f}x")
PY
done
