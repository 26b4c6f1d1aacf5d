#!/usr/bin/env bash
# Many content updates at once beside curl in the same run: 200 update sessions,
# spread over a few `ferlow lua` host processes (each with a data folder of its
# own), start together against one nginx on a loopback port of its own. Each
# session is a downloader of its own that fetches its manifest and then the 50
# bundles of 100 KiB it names (DownloadManifest, GetDownloadList,
# DownloadBundles; every bundle checked against its size and MD5). The sessions
# of one process share its bundle folder, so session k's manifest names its
# bundles "s<k>/b<i>.bundle": nginx serves the same 50 files under every
# session's folder. Reference: 200 `curl --parallel` runs started together,
# run k fetching the same 51 addresses as session k. Both sides use the same
# number of transfers per session. Figures: total wall time of each side (best
# of the rounds), ratio ours / reference (goal <= 1.3), and the host's peak
# resident memory per session (the processes' peaks summed, over the sessions).
# $1 = the bench build dir. Prints benchmark JSON for bench/report.py.
# Loopback only; every process has a deadline and the driver kills what is left.
set -euo pipefail
source "$(dirname "$0")/../compare_lib.sh"
ferlow_and_nginx "${1:?bench build dir}"
here=$(cd "$(dirname "$0")" && pwd)
sessions=${FERLOW_BENCH_SESSIONS:-200}
processes=${FERLOW_BENCH_PROCESSES:-10}
bundles=${FERLOW_BENCH_BUNDLES:-50}
parallel=${FERLOW_BENCH_PARALLEL:-8}
rounds=${FERLOW_BENCH_ROUNDS:-3}
nginx_work
python3 "$here/update_sessions/content.py" "$work/www" "$bundles" "$sessions"
base="http://127.0.0.1:$port/"
start_nginx "$(cat <<CONF
worker_processes 4;
worker_rlimit_nofile 16384;
events { worker_connections 8192; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port backlog=4096;
    root $work/www;
    location ~ ^/s[0-9]+/(b[0-9]+\.bundle)\$ { alias $work/www/\$1; }
  }
}
CONF
)" "${base}s0/b0.bundle"

for k in $(seq 0 $((sessions - 1))); do
  {
    printf 'url = "%smanifest_s%d.dat"\noutput = "manifest_s%d.dat"\n' "$base" "$k" "$k"
    for i in $(seq 0 $((bundles - 1))); do printf 'url = "%ss%d/b%d.bundle"\noutput = "b%d.bundle"\n' "$base" "$k" "$i" "$i"; done
  } > "$work/curl$k.conf"
done
printf 'print("idle")\n' > "$work/idle.lua"

drive() {
  python3 "$here/update_sessions/drive.py" "$1" "$work" "$ferlow" "$here/update_sessions/sessions.lua" "$base" \
    "$sessions" "$processes" "$bundles" "$parallel"
}
# Rounds alternate the sides, so both meet the same machine; the best of each counts.
ours_s="" ref_s=""
for _ in $(seq "$rounds"); do
  read -r n s kib cpu < <(drive ours)
  [ "$n" = "$sessions" ] || { echo "update sessions: only $n of $sessions got every bundle" >&2; exit 1; }
  echo "round: ours ${s}s, ${cpu} CPU s" >&2
  if [ -z "$ours_s" ] || python3 -c "import sys; sys.exit(0 if $s < $ours_s else 1)"; then ours_s=$s ours_kib=$kib ours_cpu=$cpu; fi
  read -r n s kib cpu < <(drive curl)
  [ "$n" = "$sessions" ] || { echo "curl runs: only $n of $sessions got every file" >&2; exit 1; }
  echo "round: curl ${s}s, ${cpu} CPU s" >&2
  if [ -z "$ref_s" ] || python3 -c "import sys; sys.exit(0 if $s < $ref_s else 1)"; then ref_s=$s ref_kib=$kib ref_cpu=$cpu; fi
done
read -r _ _ idle_kib _ < <(drive idle)  # KiB of one idle host process
echo "update sessions: ours ${ours_s}s, ${ours_cpu} CPU s (${ours_kib} KiB peak per session, idle host" \
  "${idle_kib} KiB), curl ${ref_s}s, ${ref_cpu} CPU s (${ref_kib} KiB per run)" >&2

python3 - "$sessions" "$processes" "$bundles" "$parallel" "$ours_s" "$ref_s" "$ours_kib" "$ref_kib" "$idle_kib" <<'PY'
import json, sys
sessions, processes, bundles, parallel = sys.argv[1:5]
ours, ref, ours_kib, ref_kib, idle_kib = map(float, sys.argv[5:10])
print(json.dumps({"benchmarks": [
    {"name": "content_update/%s_sessions_at_once" % sessions, "ours": ours * 1000, "reference": ref * 1000,
     "goal": 1.3,
     "label": "ms for %s update sessions at once in %s host processes (%s x 100 KiB each, %s transfers per "
              "session) vs as many curl --parallel runs" % (sessions, processes, bundles, parallel)},
    {"name": "content_update/memory_per_session", "ours": ours_kib / 1024, "reference": ref_kib / 1024,
     "label": "MiB peak resident per session (%s host processes; an idle one: %.1f MiB) vs per curl run"
              % (processes, idle_kib / 1024)},
]}))
PY
