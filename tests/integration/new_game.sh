#!/usr/bin/env bash
# From nothing to a tested, packed, running game: `ferlow new`, `ferlow test`,
# `ferlow pack` and `ferlow run --frames` headless, whose last frame (after the
# test's saved click) must match the reference image. Refresh the reference
# after a deliberate change of the template's look with
#   FERLOW_UPDATE_REFERENCE=1 ctest -R integration.new_game
# and look at tests/data/new_game_frame.png before committing it.
# $1 = the ferlow binary, $2 = the source dir, $3 = the build dir.
set -euo pipefail
ferlow=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$ferlow" new Clicker >new.txt
grep -q 'Made the game "Clicker" in Clicker' new.txt
# Random keys, private to their owner, never the same twice.
[ "$(stat -c %a Clicker/keys.json)" = 600 ]
"$ferlow" new Other >/dev/null
! cmp -s Clicker/keys.json Other/keys.json
# A folder that holds something is left alone.
if "$ferlow" new Clicker 2>err.txt; then echo "ferlow new overwrote a game" >&2; exit 1; fi
grep -q 'already exists and is not an empty folder' err.txt

"$ferlow" test Clicker --data-dir data --junit report.xml >test.txt
grep -q '^PASS Clicker/tests/game_test.lua' test.txt
grep -q '^1 passed, 0 failed' test.txt

"$ferlow" pack Clicker/content/content.json -o Clicker/StreamingAssets/bundles --keys Clicker/keys.json >pack.txt
"$ferlow" run Clicker --frames 3 --data-dir data --screenshot frame.png 2>run.txt
reference="$src/tests/data/new_game_frame.png"
if [ -n "${FERLOW_UPDATE_REFERENCE:-}" ]; then
    cp frame.png "$reference"
    echo "reference written to $reference"
    exit 0
fi
"$ferlow" lua "$src/tests/integration/png_compare.lua" frame.png "$reference"

# The same package zipped runs too, and the test's click is still saved.
(cd Clicker && zip -qr ../clicker.zip app.json keys.json Scenes Resources StreamingAssets)
"$ferlow" run clicker.zip --frames 2 --data-dir data --log-level debug 2>zip.txt
grep -q 'Clicker started with 1 clicks saved' zip.txt
