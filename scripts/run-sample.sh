#!/usr/bin/env bash
# The main job: installs what is needed, builds in Release and runs the sample game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DFERLOW_TESTS=OFF
exec "$root/build/release/src/host/ferlow" run "$root/examples/lifecycle" --data-dir "$root/build/sample-data" "$@"
