#!/usr/bin/env bash
# `ferlow pack` with globs that start with a wildcard (Assets/**/b00042/*.lua):
# per-bundle time at 100 and at 1,000 bundles (five Lua files each, every glob
# matched against the whole tree), and their ratio (1.0 = linear, goal 1.3).
# Also the wall time at 400 bundles. $1 = the bench build dir (ferlow at
# $1/src/host/ferlow), or set FERLOW=path. Prints benchmark JSON for
# bench/report.py.
set -euo pipefail
build=${1:-}
ferlow=${FERLOW:-$build/src/host/ferlow}
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
runs=${FERLOW_BENCH_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make_content DIR N: N bundles of five small Lua files, one folder each.
make_content() {
  local dir=$1 n=$2
  python3 - "$dir" "$n" <<'PY'
import json, os, sys
root, n = sys.argv[1], int(sys.argv[2])
bundles = []
for b in range(n):
    name = f"b{b:05d}"
    folder = os.path.join(root, "Assets", "LuaScripts", "mod" + str(b % 10), name)
    os.makedirs(folder, exist_ok=True)
    for f in range(5):
        with open(os.path.join(folder, f"m{f}.lua"), "w") as out:
            out.write(f"local M = {{}}\nfunction M.f() return {b * 5 + f} end\nreturn M\n")
    bundles.append({"name": "luascripts/" + name, "assets": [f"Assets/**/{name}/*.lua"]})
with open(os.path.join(root, "content.json"), "w") as out:
    json.dump({"version": 1, "bundles": bundles}, out)
PY
}

# Median wall time in seconds of `runs` packs of DIR.
median_pack() {
  local dir=$1 times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$ferlow" pack "$dir/content.json" -o "$dir/out" >/dev/null 2>&1 || { echo "pack of $dir failed" >&2; exit 1; }
    t1=$(date +%s%N)
    times+=($(( t1 - t0 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.6f", m / 1e9 }'
}

for n in 100 400 1000; do make_content "$work/c$n" "$n"; done
echo "pack: 100, 400 and 1000 bundles x$runs ..." >&2
t100=$(median_pack "$work/c100")
t400=$(median_pack "$work/c400")
t1000=$(median_pack "$work/c1000")
per100=$(awk -v t="$t100" 'BEGIN { printf "%.9f", t / 100 }')
per1000=$(awk -v t="$t1000" 'BEGIN { printf "%.9f", t / 1000 }')

cat <<JSON
{"benchmarks": [
  {"name": "scaling/PackWildcardGlobs", "ours": $per1000, "reference": $per100, "goal": 1.3,
   "label": "seconds per bundle, median of $runs; 1,000 bundles vs 100 (five files each, globs Assets/**/bNNNNN/*.lua)"},
  {"name": "pack/WildcardGlobs400", "real_time": $t400, "time_unit": "s",
   "label": "seconds, median of $runs; ferlow pack of 400 bundles with wildcard-first globs"}
]}
JSON
