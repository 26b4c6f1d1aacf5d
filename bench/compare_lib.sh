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
