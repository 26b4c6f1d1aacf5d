#!/usr/bin/env bash
# The main job: installs what is needed, builds in Release (which packs the
# sample game's Lua content into encrypted bundles) and runs the sample game.
# Extra arguments go to `ferlow run` (for example --window, --screenshot FILE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DFERLOW_TESTS=OFF
exec "$root/build/release/src/host/ferlow" run "$root/build/release/sample" --data-dir "$root/build/sample-data" "$@"
