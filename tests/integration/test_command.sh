#!/usr/bin/env bash
# `ferlow test` over a folder of test files that pass, fail, crash and hang:
# each runs in its own host, so the others still run; one line per file, a
# summary, JUnit XML that xmllint accepts, status 0 only when all pass, and a
# fresh data folder per file.
# $1 = the ferlow binary, $2 = the source dir, $3 = the build dir.
set -euo pipefail
ferlow=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p t/sub t/.hidden
cat >t/a_test.lua <<'LUA'
-- Leaves a file in its data folder; the next file must not see it.
local f = assert(io.open(Engine.Application.persistentDataPath .. "/left.txt", "w"))
f:write("x") f:close()
host.frames(2)
LUA
cat >t/b_test.lua <<'LUA'
local f = io.open(Engine.Application.persistentDataPath .. "/left.txt")
assert(f == nil, "a data folder of its own")
LUA
printf 'error("broke on purpose")\n' >t/sub/fail_test.lua
cat >t/sub/crash_test.lua <<'LUA'
local pid = io.open("/proc/self/stat"):read("*n")
os.execute("kill -KILL " .. pid)  -- SIGKILL: no handler (a sanitizer's included) can catch it
host.frames(1000)
LUA
printf 'while true do host.frames(1) end\n' >t/sub/hang_test.lua
printf 'error("hidden folders are skipped")\n' >t/.hidden/x_test.lua
printf 'error("not a test file")\n' >t/helper.lua

status=0
"$ferlow" test t --timeout 1 --junit report.xml >out.txt 2>err.txt || status=$?
cat out.txt
[ "$status" = 1 ] || { echo "status $status, want 1" >&2; exit 1; }
grep -q '^PASS t/a_test.lua' out.txt
grep -q '^PASS t/b_test.lua' out.txt
grep -q '^FAIL t/sub/fail_test.lua (exit 1' out.txt
grep -q 'broke on purpose' out.txt
grep -q '^FAIL t/sub/crash_test.lua (crashed (signal 9)' out.txt
grep -q '^FAIL t/sub/hang_test.lua (timed out after 1 s' out.txt
grep -q '^2 passed, 3 failed (5 files' out.txt
[ "$(grep -c '^PASS\|^FAIL' out.txt)" = 5 ] || { echo "one line per file, five files" >&2; exit 1; }

xmllint --noout report.xml
grep -q '<testsuites tests="5" failures="1" errors="2"' report.xml
grep -q '<testcase classname="t/sub" name="fail_test.lua"' report.xml
grep -q '<failure message="exit 1">' report.xml

# Named files only, and all passing: status 0.
"$ferlow" test t/a_test.lua t/b_test.lua >out2.txt
grep -q '^2 passed, 0 failed (2 files' out2.txt

# Nothing to run is not a success.
mkdir empty
if "$ferlow" test empty 2>err3.txt; then echo "an empty folder passed" >&2; exit 1; fi
grep -q 'no \*_test.lua files found' err3.txt
