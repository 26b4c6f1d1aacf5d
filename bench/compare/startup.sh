#!/usr/bin/env bash
# Whole-process start-up: `ferlow run` of a copy of the sample game whose
# "awake" quits at once (five encrypted Lua bundles, headless, --uncapped),
# beside LOVE 11.4 on a game folder with every module and the window off whose
# love.load quits, and `lua5.4 -e ''` as the floor. Each runs at least 20 times
# in one run; the medians are printed, and the ratio ferlow / LOVE.
# The paced time to "awake" (60 frames per second) is reported too.
# $1 = the bench build dir (ferlow at $1/src/host/ferlow). Prints benchmark
# JSON for bench/report.py.
set -euo pipefail
build=${1:?bench build dir}
root=$(cd "$(dirname "$0")/../.." && pwd)
ferlow="$build/src/host/ferlow"
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
command -v love >/dev/null || { echo "love missing (Debian love)" >&2; exit 2; }
command -v lua5.4 >/dev/null || { echo "lua5.4 missing (Debian lua5.4)" >&2; exit 2; }
runs=${FERLOW_BENCH_RUNS:-25}
work=$(mktemp -d -p "$build" startup-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The sample, packed afresh with quitInAwake on.
cp -r "$root/examples/sample/package" "$work/pkg"
cp -r "$root/examples/sample/content" "$work/content"
sed -i 's/quitInAwake = false/quitInAwake = true/' "$work/content/Assets/LuaScripts/app/config.lua"
"$ferlow" pack "$work/content/content.json" -o "$work/pkg/StreamingAssets/bundles" \
  --keys "$work/pkg/keys.json" >/dev/null
out=$("$ferlow" run "$work/pkg" --uncapped --data-dir "$work/data" 2>&1)
grep -q "awake" <<<"$out" || { echo "the sample copy did not reach awake: $out" >&2; exit 1; }

mkdir -p "$work/love"
cat > "$work/love/conf.lua" <<'LUA'
function love.conf(t)
    t.window = false
    for k in pairs(t.modules) do t.modules[k] = false end
    t.modules.event = true
end
LUA
cat > "$work/love/main.lua" <<'LUA'
function love.load() love.event.quit() end
LUA

source "$(dirname "$0")/../lib/median.sh"

echo "startup: ferlow run x$runs ..." >&2
ours=$(median "$ferlow" run "$work/pkg" --uncapped --data-dir "$work/data")
echo "startup: love x$runs ..." >&2
love_t=$(median env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy love "$work/love")
echo "startup: lua5.4 x$runs ..." >&2
lua_t=$(median lua5.4 -e '')
echo "startup: ferlow run --fps 60 x$runs ..." >&2
paced=$(median "$ferlow" run "$work/pkg" --fps 60 --data-dir "$work/data")

cat <<JSON
{"benchmarks": [
  {"name": "startup/FerlowRunToAwakeAndExit", "ours": $ours, "reference": $love_t, "goal": 1.0,
   "label": "seconds, median of $runs; ferlow run of the sample quitting in awake vs LOVE doing nothing"},
  {"name": "startup/FerlowRunPaced60", "ours": $paced, "reference": $love_t,
   "label": "seconds, median of $runs; the same at --fps 60"},
  {"name": "startup/Lua54Empty", "ours": $lua_t, "reference": $love_t,
   "label": "seconds, median of $runs; lua5.4 -e '' (the floor)"}
]}
JSON
