#!/usr/bin/env bash
# docs/first-game.md as a reader follows it: every ```sh block of the page,
# in order, run by bash in an empty folder with ferlow on the PATH, and what
# the page says the commands make checked afterwards.
# $1 = the ferlow binary, $2 = the source dir, $3 = the build dir.
set -euo pipefail
ferlow=$1
page="$2/docs/first-game.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
ln -s "$ferlow" "$work/bin/ferlow"
awk '/^```sh$/ {inside = 1; next} /^```$/ {inside = 0} inside {print}' "$page" >"$work/steps.sh"
[ -s "$work/steps.sh" ] || { echo "no sh blocks in $page" >&2; exit 1; }
cd "$work"
# HOME of its own: the game's save file lands there, not in the user's.
env PATH="$work/bin:$PATH" HOME="$work/home" XDG_DATA_HOME= XDG_CACHE_HOME= bash -euo pipefail steps.sh >out.txt 2>&1 || {
    cat out.txt >&2
    exit 1
}
grep -q '^PASS Clicker/tests/game_test.lua' out.txt
grep -q '^FAIL Clicker/tests/bonus_test.lua' out.txt
grep -q 'bonus_test fails until the content is packed again' out.txt
grep -q '^2 passed, 0 failed' out.txt
for f in clicker.png clicker-zh.png shipped.png report.xml clicker.zip; do [ -s "$f" ] || { echo "missing $f" >&2; exit 1; }; done
[ -f home/.local/share/ferlow/com.example.clicker/save.db ] || { echo "no save file where the page says" >&2; exit 1; }
