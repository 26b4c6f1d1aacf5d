#!/usr/bin/env bash
# A developer's first minute: `ferlow new` then `ferlow test` on the new game
# (make, pack, then one test file in a fresh host after the game's start-up),
# against the one-second budget, beside `lua5.4` running the same test file
# as the floor (it starts Lua, compiles the file and stops at its first
# `require` of a game module, which only the host's bundles hold). Each runs
# at least 20 times in one run; medians are printed.
# $1 = the bench build dir (ferlow at $1/src/host/ferlow). Prints benchmark
# JSON for bench/report.py.
set -euo pipefail
build=${1:?bench build dir}
ferlow="$build/src/host/ferlow"
source "$(dirname "$0")/../lib/median.sh"
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
command -v lua5.4 >/dev/null || { echo "lua5.4 missing (Debian lua5.4)" >&2; exit 2; }
runs=${FERLOW_BENCH_RUNS:-25}
work=$(mktemp -d -p "$build" first-hour-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

new_then_test() {
  rm -rf game
  "$ferlow" new Game game >/dev/null && "$ferlow" test game >/dev/null
}
new_then_test || { echo "ferlow new then ferlow test failed" >&2; exit 1; }
cp game/tests/game_test.lua floor_test.lua


echo "first_hour: ferlow new + ferlow test x$runs ..." >&2
ours=$(median new_then_test)
echo "first_hour: ferlow test alone x$runs ..." >&2
test_only=$(median "$ferlow" test game)
echo "first_hour: lua5.4 on the test file x$runs ..." >&2
floor=$(median lua5.4 floor_test.lua)

cat <<JSON
{"benchmarks": [
  {"name": "first_hour/NewThenTest", "ours": $ours, "reference": 1.0, "goal": 1.0,
   "label": "seconds, median of $runs; ferlow new then ferlow test, against the one-second budget"},
  {"name": "first_hour/NewThenTestVsLua", "ours": $ours, "reference": $floor,
   "label": "seconds, median of $runs; the same against lua5.4 running the test file (the floor)"},
  {"name": "first_hour/TestOnly", "ours": $test_only, "reference": $floor,
   "label": "seconds, median of $runs; ferlow test on the made game against the floor"}
]}
JSON
