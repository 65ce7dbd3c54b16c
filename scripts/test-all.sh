#!/usr/bin/env bash
# Builds and runs every test: the plain configuration runs all of them, the
# address/undefined-behaviour sanitizer configuration all but the slow and big-memory ones
# plus the fuzzers, the thread sanitizer configuration the threaded ones.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

fuzz_budget="${ZAN_FUZZ_BUDGET:-480}" # seconds for all fuzzers together

echo "== plain (g++ -O2, assertions on)"
# Benchmarks are built here too, so that a broken one fails the tests.
build_config plain -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZAN_BUILD_BENCH=ON
(cd "$root/build/plain" &&
  ctest --output-on-failure -j "$jobs" -LE 'slow|bigmem' &&
  ctest --output-on-failure -j 1 -L 'slow|bigmem' --no-tests=ignore)

echo "== address + undefined-behaviour sanitizers (clang-14)"
build_config asan -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DZAN_SANITIZE=address -DZAN_BUILD_FUZZ=ON
(cd "$root/build/asan" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs" -LE 'slow|bigmem')

mapfile -t fuzzers < <(grep -v '^$' "$root/build/asan/fuzzers.txt" || true)
if [ ${#fuzzers[@]} -gt 0 ]; then
  per=$((fuzz_budget / ${#fuzzers[@]}))
  [ "$per" -gt 60 ] && per=60
  [ "$per" -lt 5 ] && per=5
  for f in "${fuzzers[@]}"; do
    name="$(basename "$f")"
    corpus="$root/build/asan/fuzz-corpus/$name"
    mkdir -p "$corpus"
    seeds="$root/tests/fuzz/corpus/$name"
    echo "-- fuzzing $name for ${per}s"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    ASAN_OPTIONS=detect_leaks=1 "$f" -max_total_time="$per" -timeout=120 -rss_limit_mb=4096 -print_final_stats=0 \
      "${args[@]}" >"$root/build/asan/$name.log" 2>&1 || { tail -60 "$root/build/asan/$name.log"; exit 1; }
  done
fi

echo "== thread sanitizer (clang-14), threaded tests"
build_config tsan -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DZAN_SANITIZE=thread -DZAN_ONLY_THREADED_TESTS=ON
(cd "$root/build/tsan" &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j "$jobs" -L threaded -LE 'slow|bigmem')

echo "== all configurations passed"
