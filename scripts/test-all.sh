#!/usr/bin/env bash
# Builds and runs every test: the plain configuration runs all of them (and
# builds the benchmarks), the address/undefined-behaviour sanitizer
# configuration all but the slow and big-memory ones plus the fuzz step
# (scripts/fuzz.sh, which also runs alone), the thread sanitizer
# configuration the threaded ones. Each step prints its wall and processor
# time.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"
start=$SECONDS

echo "== plain (g++ -O2, assertions on)"
# Benchmarks are built here too, so that a broken one fails the tests.
configure plain -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZAN_BUILD_BENCH=ON
timed "plain build" build plain
plain_tests() {
  (cd "$root/build/plain" &&
    ctest --output-on-failure -j "$jobs" -LE 'slow|bigmem' &&
    ctest --output-on-failure -j 1 -L 'slow|bigmem' --no-tests=ignore)
}
timed "plain tests" plain_tests

echo "== address + undefined-behaviour sanitizers (clang-14)"
configure asan -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DZAN_SANITIZE=address -DZAN_BUILD_FUZZ=ON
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
  -DZAN_SANITIZE=thread -DZAN_ONLY_THREADED_TESTS=ON
# Only the test programs and what they need.
timed "tsan build" build tsan zan_tests
tsan_tests() {
  (cd "$root/build/tsan" &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j "$jobs" -L threaded -LE 'slow|bigmem')
}
timed "tsan tests" tsan_tests

echo "== all configurations passed in $((SECONDS - start)) s"
