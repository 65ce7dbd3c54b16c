#!/usr/bin/env bash
# Builds and runs every test, each where it tells most: the address/
# undefined-behaviour sanitizer configuration runs all but the slow and
# big-memory ones, plus the fuzz step (scripts/fuzz.sh, which also runs
# alone); the plain configuration builds the product, the tools and the
# benchmarks, and runs what the sanitizers cannot or need not (the slow and
# big-memory tests, the real-time probe, the tests of the built bundle); the
# thread sanitizer configuration runs the threaded ones. Each step prints its
# wall and processor time.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"
start=$SECONDS

echo "== plain (g++ -O2, assertions on)"
# Benchmarks are built here too, so that a broken one fails the tests. The
# other tests run under the sanitizers below; building them twice took a
# quarter of the command's time.
configure plain "${plain_options[@]}"
timed "plain build" build plain
plain_tests() {
  (cd "$root/build/plain" &&
    ctest --output-on-failure -j "$jobs" -LE 'slow|bigmem' &&
    ctest --output-on-failure -j "$jobs" -L 'slow|bigmem' --no-tests=ignore)
}
timed "plain tests" plain_tests

echo "== address + undefined-behaviour sanitizers (clang-14)"
# The slow and big-memory tests run in the plain configuration alone.
configure asan -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DZAN_SANITIZE=address -DZAN_BUILD_FUZZ=ON "-DZAN_SKIP_TEST_LABELS=slow;bigmem"
timed "asan build" build asan
asan_tests() {
  (cd "$root/build/asan" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j "$jobs" -LE 'slow|bigmem')
}
timed "asan tests" asan_tests
timed "fuzzing" "$root/scripts/fuzz.sh" "$root/build/asan"

echo "== thread sanitizer (clang-14), threaded tests"
configure tsan -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DZAN_SANITIZE=thread -DZAN_ONLY_THREADED_TESTS=ON "-DZAN_SKIP_TEST_LABELS=slow;bigmem"
# Only the test programs and what they need.
timed "tsan build" build tsan zan_tests
tsan_tests() {
  (cd "$root/build/tsan" &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j "$jobs" -L threaded -LE 'slow|bigmem')
}
timed "tsan tests" tsan_tests

echo "== all configurations passed in $((SECONDS - start)) s"
