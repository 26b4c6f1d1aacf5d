#!/usr/bin/env bash
# Web requests from Lua beside curl in the same run: 1,000 small GETs, 16 at
# once, against nginx on a loopback port of its own (config in a temporary
# folder, stopped by its pid). Ours: Engine.WebRequest.Get(...):Send(f), each
# completion starting the next; reference: curl --parallel --parallel-max 16
# over the same addresses. Wall time of each, ratio ours / reference (goal
# <= 1.3). $1 = the bench build dir. Prints benchmark JSON for bench/report.py.
#
# The shared build machine's load changes from one second to the next, and
# a single run of either side wanders by half its time; so the two run in
# FERLOW_BENCH_PAIRS rounds (7 by default) of one run each, in alternating
# order, and the figures are the medians (each round's ratio goes to stderr).
set -euo pipefail
source "$(dirname "$0")/../compare_lib.sh"
ferlow_and_nginx "${1:?bench build dir}"
total=${FERLOW_BENCH_REQUESTS:-1000}
parallel=16
nginx_work
head -c 512 /dev/zero | tr '\0' 's' > "$work/www/small.txt"
url="http://127.0.0.1:$port/small.txt"
start_nginx "$(cat <<CONF
worker_processes 1;
events { worker_connections 512; }
http {
  access_log off;
  keepalive_requests 100000;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
)" "$url"

cat > "$work/ours.lua" <<'LUA'
local url, total, parallel = arg[1], tonumber(arg[2]), tonumber(arg[3])
local Time, W = Engine.Time, Engine.WebRequest
local started, done, ok = 0, 0, 0
local function start()
  started = started + 1
  W.Get(url .. "?" .. started):Send(function(r)
    done = done + 1
    if r.IsSuccess and #r.Data == 512 then ok = ok + 1 end
    if started < total then start() end
  end)
end
local t0 = Time.realtimeSinceStartup
for _ = 1, parallel do start() end
local deadline = t0 + 120
while done < total and Time.realtimeSinceStartup < deadline do host.frames(1) end
print(string.format("%d %.6f", ok, Time.realtimeSinceStartup - t0))
LUA
for i in $(seq "$total"); do printf 'url = "%s?%d"\noutput = "/dev/null"\n' "$url" "$i"; done > "$work/curl.conf"

ours_run() { "$ferlow" lua "$work/ours.lua" "$url" "$total" "$parallel" | tail -1; }
ref_run() {
  local t0 t1
  t0=$(date +%s.%N)
  curl -s --no-progress-meter --parallel --parallel-max "$parallel" -K "$work/curl.conf" 2>/dev/null
  t1=$(date +%s.%N)
  echo "$total $(python3 -c "print('%.6f' % ($t1 - $t0))")"
}
# One unmeasured round first: the page cache, nginx's worker and the
# loader's caches are warm for every measured one.
ours_run > /dev/null
ref_run > /dev/null
paired "${FERLOW_BENCH_PAIRS:-7}" ours_run ref_run > "$work/rounds"
awk '{printf "round: ours %ss, curl %ss, ratio %.3f\n", $2, $4, $2 / $4}' "$work/rounds" >&2
read -r ours_n ours_s ref_n ref_s ratio < <(median_of_pairs "$work/rounds")
[ "$ours_n" = "$total" ] || echo "ferlow completed $ours_n of $total in a round" >&2
echo "web requests, medians: ours ${ours_s}s, curl ${ref_s}s; median ratio $ratio" >&2

python3 - "$total" "$ours_s" "$ref_s" "$ratio" <<'PY'
import json, sys
n, ours, ref, ratio = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
print(json.dumps({"benchmarks": [
    {"name": "web/get_16_at_once", "ours": ours * 1000, "reference": ref * 1000, "goal": 1.3,
     "median_round_ratio": ratio,
     "label": "ms for %s GETs of 512 B, 16 at once, from Lua vs curl --parallel (medians of paired rounds)" % n},
]}))
PY
