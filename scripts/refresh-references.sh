#!/usr/bin/env bash
# refresh-references.sh [GTEST_FILTER]: rewrites the reference images (the
# PNG files under tests/) from the current rendering. Installs what is needed,
# builds (in build/release) every test program holding an image comparison, and runs
# them with FERLOW_UPDATE_REFERENCE=1: each comparison then writes its frame as
# the new reference and skips; every other test runs as usual. Look at the
# changed images (listed at the end) before committing them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
filter=${1:-*}
dir=$root/build/release

# The programs: for each test source that rewrites references, the test suite
# declared by the nearest CMakeLists.txt above it.
declare -A programs=()
while IFS= read -r src; do
  d=$(dirname "$src")
  while [ "$d" != "$root/tests" ] && ! grep -q '^ferlow_test_suite(' "$d/CMakeLists.txt" 2>/dev/null; do d=$(dirname "$d"); done
  name=$(sed -n 's/^ferlow_test_suite(\([A-Za-z0-9_]*\).*/\1/p' "$d/CMakeLists.txt" | head -n1)
  [ -n "$name" ] || { echo "refresh-references: no test program for $src" >&2; exit 1; }
  programs[$name]=${d#"$root/"}
done < <(grep -rl --include='*.cpp' 'RewriteReference(' "$root/tests" | grep -v '/tests/support/')

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFERLOW_TESTS=ON >/dev/null
targets=()
for name in "${!programs[@]}"; do targets+=(--target "$name"); done
cmake --build "$dir" -j"${FERLOW_JOBS:-$(nproc)}" "${targets[@]}"
for name in "${!programs[@]}"; do
  echo "== $name"
  FERLOW_UPDATE_REFERENCE=1 "$dir/${programs[$name]}/$name" --gtest_filter="$filter" --gtest_brief=1 2>/dev/null  # the engine log is noise here
done
git -C "$root" status --short -- "tests/*.png"
