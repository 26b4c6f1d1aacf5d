#!/usr/bin/env bash
# refresh-references.sh [GTEST_FILTER]: rewrites the reference images under
# tests/data from the current rendering. Installs what is needed, builds the
# two test programs that hold image comparisons in build/release, and runs
# them with FERLOW_UPDATE_REFERENCE=1: each comparison then writes its frame as
# the new reference and skips; every other test runs as usual. Look at the
# changed images (listed at the end) before committing them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
filter=${1:-*}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERLOW_TESTS=ON >/dev/null
cmake --build "$root/build/release" -j"${FERLOW_JOBS:-$(nproc)}" --target ferlow_tests_engine ferlow_tests_ui
for program in engine/ferlow_tests_engine ui/ferlow_tests_ui; do
  FERLOW_UPDATE_REFERENCE=1 "$root/build/release/tests/$program" --gtest_filter="$filter" --gtest_brief=1
done
git -C "$root" status --short -- tests/data
