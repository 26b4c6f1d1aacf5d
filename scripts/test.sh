#!/usr/bin/env bash
# The whole test suite: installs what is needed, builds and tests in Release,
# then again under AddressSanitizer + UndefinedBehaviourSanitizer, then the
# threaded parts under ThreadSanitizer.
#
# Build time is most of a run, so every build uses the project's defaults that
# shorten it: unity batches (FERLOW_UNITY=ON, FERLOW_UNITY_BATCH files per
# batch), precompiled standard headers (FERLOW_PCH=ON) and the lld linker when
# installed (FERLOW_LINKER); the TSan build compiles only the test files that
# hold the threaded tests (tests/tsan). Each phase prints "== NAME: N s".
# FERLOW_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FERLOW_JOBS:-$(nproc)}
start=$SECONDS
bash "$root/scripts/install-deps.sh"

run_suite() {  # run_suite NAME BUILD_DIR CTEST_ARGS... -- CMAKE_ARGS...
  local name=$1 dir=$2; shift 2
  local ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  echo "== $name: build"
  local t0=$SECONDS
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  # FERLOW_TARGETS limits a suite to the named test programs; a name that is
  # not a target fails the suite rather than testing less without a word.
  # (The list is read whole first: `ninja ... | grep -q` under pipefail fails
  # whenever grep stops reading early and ninja gets SIGPIPE.)
  local targets=() all_targets=""
  if [ -n "${FERLOW_TARGETS:-}" ]; then all_targets=$(ninja -C "$dir" -t targets all); fi
  for t in ${FERLOW_TARGETS:-}; do
    grep -q "^$t:" <<<"$all_targets" || { echo "test.sh: no target $t in $dir" >&2; exit 1; }
    targets+=(--target "$t")
  done
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
  echo "== $name: build: $((SECONDS - t0)) s"
  echo "== $name: test"
  t0=$SECONDS
  (cd "$dir" && ctest -j"$jobs" --output-on-failure --timeout 300 "${ctest_args[@]}")
  echo "== $name: test: $((SECONDS - t0)) s"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run_suite release "$root/build/ci-release" -- -DCMAKE_BUILD_TYPE=Release
run_suite asan-ubsan "$root/build/ci-asan" -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERLOW_SANITIZE=asan-ubsan
# Code that crosses threads: the executor, web requests, the socket client, the
# websocket client and Lua references released off the main thread, and
# socket reports reaching Lua. ferlow_tests_tsan is built from the test files
# that hold these tests (tests/tsan/CMakeLists.txt picks them by the pattern).
tsan_tests=${FERLOW_TSAN_TESTS:-Executors|WebRequest|SocketClient|WebSocket|Tsan}
FERLOW_TARGETS="ferlow_tests_tsan" \
run_suite tsan "$root/build/ci-tsan" -R "$tsan_tests" -- \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERLOW_SANITIZE=tsan -DFERLOW_TSAN_TESTS="$tsan_tests"
# The libFuzzer targets need a clang build of the whole tree (about 5 minutes
# on four cores, more than CI can spare), so they run only when asked:
# FERLOW_FUZZ_SECONDS=20 runs each target that long (scripts/fuzz.sh).
if [ -n "${FERLOW_FUZZ_SECONDS:-}" ]; then
  echo "== fuzz: ${FERLOW_FUZZ_SECONDS}s per target"
  FERLOW_JOBS=$jobs bash "$root/scripts/fuzz.sh" "$FERLOW_FUZZ_SECONDS"
fi
echo "== all suites passed: $((SECONDS - start)) s"
