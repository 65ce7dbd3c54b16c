#!/usr/bin/env bash
# Long random fuzzing, for developers (the test command fuzzes only briefly
# and from a fixed seed, see scripts/fuzz.sh). Builds the fuzz targets in
# build/asan, then fuzzes each named target (all when none is named) for
# SECONDS from a random seed, keeping what it finds in build/asan/fuzz-corpus/<target>/
# so that the next session goes on from there. Crashes, leaks and inputs
# slower than the time-out are written to build/asan/fuzz-findings/; every one
# goes into tests/fuzz/corpus/<target>/ together with its fix.
#
#   scripts/fuzz-long.sh [-t SECONDS] [target...]     (default 600 s per target)
set -euo pipefail
source "$(dirname "$0")/common.sh"

seconds=600
if [ "${1:-}" = "-t" ]; then
  seconds="$2"
  shift 2
fi

configure asan -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DZAN_SANITIZE=address -DZAN_BUILD_FUZZ=ON
build asan zan_fuzzers

build_dir="$root/build/asan"
mapfile -t fuzzers < <(grep -v '^$' "$build_dir/fuzzers.txt")
if [ $# -gt 0 ]; then
  wanted=("$@")
  fuzzers=()
  for name in "${wanted[@]}"; do
    f="$(grep "/$name\$" "$build_dir/fuzzers.txt" || true)"
    [ -n "$f" ] || { echo "fuzz-long.sh: no fuzz target $name" >&2; exit 1; }
    fuzzers+=("$f")
  done
fi

findings="$build_dir/fuzz-findings"
mkdir -p "$findings"
status=0
for f in "${fuzzers[@]}"; do
  name="$(basename "$f")"
  corpus="$build_dir/fuzz-corpus/$name"
  seeds="$root/tests/fuzz/corpus/$name"
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "-- $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "$f" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/$name-" -print_final_stats=1 "${dirs[@]}" >"$findings/$name.log" 2>&1 || {
    status=1
    echo "   found a fault: $(ls -t "$findings/$name-"* 2>/dev/null | head -1), log $findings/$name.log"
  }
  grep -E '^#[0-9]+[[:space:]]+DONE' "$findings/$name.log" | tail -1 || true
done
exit $status
