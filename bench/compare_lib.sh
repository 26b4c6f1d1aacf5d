# Helpers for the bench/compare scripts (sourced, not run).

# best_of N CMD...: runs CMD N times; each run prints "<count> <seconds>" as its
# last line; prints the run with the fewest seconds.
best_of() {
  local runs=$1 b="" line
  shift
  for _ in $(seq "$runs"); do
    line=$("$@")
    if [ -z "$b" ] || python3 -c "import sys; sys.exit(0 if float('${line#* }') < float('${b#* }') else 1)"; then
      b=$line
    fi
  done
  echo "$b"
}

# ferlow_and_nginx BUILD: sets $ferlow (BUILD/src/host/ferlow) and $nginx, or
# ends the script with status 2 when either is missing.
ferlow_and_nginx() {
  ferlow="$1/src/host/ferlow"
  [ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
  nginx=/usr/sbin/nginx
  [ -x "$nginx" ] || { echo "nginx missing (Debian nginx-light)" >&2; exit 2; }
}

# nginx_work: makes the temporary folder $work (with www/ and nginx/ in it) and
# picks a free loopback $port; on exit the nginx that start_nginx started is
# stopped by its pid and $work is removed.
nginx_work() {
  work=$(mktemp -d)
  nginx_pid=""
  trap 'if [ -n "$nginx_pid" ]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
  mkdir -p "$work/www" "$work/nginx"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
}

# start_nginx CONF URL: writes $work/nginx/nginx.conf (the user, pid and error
# log lines, then CONF: workers, events and http blocks), starts nginx
# (${nginx:-/usr/sbin/nginx}) in the background and waits at most 5 s until URL
# answers.
start_nginx() {
  {
    [ "$(id -u)" = 0 ] && echo "user root;"  # a root master's workers could not read the private folder otherwise
    echo "pid $work/nginx/nginx.pid;"
    echo "error_log $work/nginx/error.log warn;"
    printf '%s\n' "$1"
  } > "$work/nginx/nginx.conf"
  "${nginx:-/usr/sbin/nginx}" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
  nginx_pid=$!
  for _ in $(seq 100); do curl -sf -o /dev/null "$2" && return 0; sleep 0.05; done
  echo "nginx did not answer $2" >&2
  return 1
}

# paired N A B: runs A and B N times each, in alternating order (A first in
# odd rounds, B first in even ones) so that a change in the machine's load
# reaches both sides alike. Each run prints "<count> <seconds>" as its last
# line; prints one line per round: "<A count> <A seconds> <B count> <B seconds>".
paired() {
  local runs=$1 a=$2 b=$3 ra rb
  for i in $(seq "$runs"); do
    if [ $((i % 2)) = 1 ]; then ra=$("$a"); rb=$("$b"); else rb=$("$b"); ra=$("$a"); fi
    echo "$ra $rb"
  done
}

# median_of_pairs FILE: the rounds `paired` printed, as
# "<A count> <A median seconds> <B count> <B median seconds> <median of the A/B ratios>"
# (counts: the smallest seen, so one short run shows).
median_of_pairs() {
  python3 - "$1" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
an = min(int(r[0]) for r in rows); bn = min(int(r[2]) for r in rows)
a = [float(r[1]) for r in rows]; b = [float(r[3]) for r in rows]
ratios = [x / y for x, y in zip(a, b) if y > 0]
print(an, "%.6f" % statistics.median(a), bn, "%.6f" % statistics.median(b), "%.4f" % statistics.median(ratios))
PY
}
