#!/usr/bin/env bash
# SQLiteHelper.InsertValues from Lua beside the sqlite3 command-line tool
# running the same INSERT statements on a fresh file, in one run:
#  - autocommit: 10,000 inserts, each its own synced transaction;
#  - transaction: 100,000 inserts between BEGIN and COMMIT.
# Each side is a process on a fresh database file on the build's disk; its
# start-up (and the CREATE TABLE) is measured alone and taken off, so the
# figures are seconds spent on the inserts.
# $1 = the bench build dir (ferlow at $1/src/host/ferlow). Prints benchmark
# JSON for bench/report.py.
set -euo pipefail
build=${1:?bench build dir}
ferlow="$build/src/host/ferlow"
[ -x "$ferlow" ] || { echo "no ferlow at $ferlow" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "sqlite3 missing (Debian sqlite3)" >&2; exit 2; }
autocommit_rows=${FERLOW_BENCH_AUTOCOMMIT_ROWS:-10000}
transaction_rows=${FERLOW_BENCH_TRANSACTION_ROWS:-100000}
runs=${FERLOW_BENCH_RUNS:-3}  # the transaction figures are the best of this many (autocommit: FERLOW_BENCH_AUTOCOMMIT_RUNS, 2)
work=$(mktemp -d -p "$build" storage-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The same texts the helper builds: CreateTable's and InsertValues' forms.
create="CREATE TABLE score( id INTEGER PRIMARY KEY, name TEXT, points INTEGER  ) "
cat > "$work/insert.lua" <<'LUA'
local path, rows, mode = arg[1], tonumber(arg[2]), arg[3]
local db = Script.Utility.SQLiteHelper("Data Source=" .. path)
db:CreateTable("score", {"id", "name", "points"}, {"INTEGER PRIMARY KEY", "TEXT", "INTEGER"}):Close()
if mode == "transaction" then db:ExecuteQuery("BEGIN"):Close() end
for i = 1, rows do
    db:InsertValues("score", {i, "'player'", i})
end
if mode == "transaction" then db:ExecuteQuery("COMMIT"):Close() end
db:CloseConnection()
LUA
# The tool's input: the same statements, one a line.
write_sql() {  # rows mode file
  {
    echo "$create;"
    [ "$2" = transaction ] && echo "BEGIN;"
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "INSERT INTO score VALUES (%d, '"'"'player'"'"', %d );\n", i, i }'
    [ "$2" = transaction ] && echo "COMMIT;"
    true
  } > "$3"
}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
less() { awk "BEGIN { exit !($1 < $2) }"; }
# Seconds one side takes for `rows` inserts on a fresh file.
run_side() {  # side rows mode
  local db="$work/$1.db" t0 t1
  rm -f "$db" "$db-journal"
  if [ "$1" = ours ]; then
    t0=$(now); "$ferlow" lua "$work/insert.lua" "$db" "$2" "$3" >/dev/null; t1=$(now)
  else
    write_sql "$2" "$3" "$work/in-$2-$3.sql"
    t0=$(now); sqlite3 -batch "$db" < "$work/in-$2-$3.sql"; t1=$(now)
  fi
  local count
  count=$(sqlite3 -batch "$db" "SELECT count(*) FROM score")
  [ "$count" = "$2" ] || { echo "$1 $3: $count rows, expected $2" >&2; exit 1; }
  calc "$t1 - $t0"
}
# Best of `times` runs of each side, start-up taken off. The two sides take
# turns, so a machine whose load (or disk) changes during the run slows both
# alike. Prints "ours reference".
measure() {  # rows mode times
  local side t
  declare -A best=() base=()
  for _ in $(seq "$3"); do
    for side in ours reference; do
      t=$(run_side "$side" 0 "$2")
      if [ -z "${base[$side]:-}" ] || less "$t" "${base[$side]}"; then base[$side]=$t; fi
      t=$(run_side "$side" "$1" "$2")
      if [ -z "${best[$side]:-}" ] || less "$t" "${best[$side]}"; then best[$side]=$t; fi
    done
  done
  echo "$(calc "${best[ours]} - ${base[ours]}") $(calc "${best[reference]} - ${base[reference]}")"
}

autocommit_runs=${FERLOW_BENCH_AUTOCOMMIT_RUNS:-2}
echo "storage: autocommit, $autocommit_rows rows per side, best of $autocommit_runs ..." >&2
read -r ours_auto ref_auto < <(measure "$autocommit_rows" autocommit "$autocommit_runs")
echo "storage: transaction, $transaction_rows rows per side, best of $runs ..." >&2
read -r ours_tx ref_tx < <(measure "$transaction_rows" transaction "$runs")
echo "storage: autocommit ${ours_auto}s vs ${ref_auto}s, transaction ${ours_tx}s vs ${ref_tx}s" >&2

cat <<JSON
{"benchmarks": [
  {"name": "storage/InsertValuesAutocommit/$autocommit_rows", "ours": $ours_auto, "reference": $ref_auto, "goal": 1.1,
   "label": "seconds; InsertValues from Lua, one synced transaction each, vs sqlite3 CLI on the same INSERTs"},
  {"name": "storage/InsertValuesInTransaction/$transaction_rows", "ours": $ours_tx, "reference": $ref_tx, "goal": 1.3,
   "label": "seconds; InsertValues from Lua between BEGIN and COMMIT, vs sqlite3 CLI on the same INSERTs"}
]}
JSON
