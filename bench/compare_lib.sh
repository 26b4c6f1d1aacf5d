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
