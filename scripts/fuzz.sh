#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60), from seed corpora written by fuzz/make_seeds.py (deep inputs among
# them) plus whatever earlier runs left in build/fuzz/corpus. Inputs up to
# 1 MiB, so nesting past every limit is reachable. A finding stops with the
# crashing input in build/fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   (targets without the fuzz_ prefix)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}; shift || true
build="$root/build/fuzz"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(object_tree app_json localization_xml line_decoder websocket_frames composite_format bundle_manifest asset_bundle)
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" -j"${FERLOW_JOBS:-4}" $(printf -- '--target fuzz_%s ' "${targets[@]}")
python3 "$root/fuzz/make_seeds.py" "$build/seeds"
mkdir -p "$build/findings"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/seeds/$t"
  echo "== fuzz_$t: ${seconds}s"
  "$build/fuzz_$t" -max_len=1048576 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$t-" -print_final_stats=1 "$build/corpus/$t" "$build/seeds/$t"
done
