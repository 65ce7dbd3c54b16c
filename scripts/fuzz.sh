#!/usr/bin/env bash
# The fuzz step of the test command, on a built fuzz configuration (default
# build/asan): each target first replays its committed corpus
# (tests/fuzz/corpus/<target>/), then fuzzes for a fixed number of runs from
# a fixed seed, starting from that corpus alone, given as a sorted list of
# files, with an empty fresh folder for what the run finds, so nothing
# carries over between runs and no file system's order matters. The same
# build prints the same figures every time, on every machine, however many
# targets run at once. Long random fuzzing is scripts/fuzz-long.sh.
#
#   scripts/fuzz.sh [build dir]
#   ZAN_FUZZ_RUNS=n  runs per target (default 3000)
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$(cd "${1:-$root/build/asan}" && pwd)"
runs="${ZAN_FUZZ_RUNS:-3000}"
seed=1
timeout=5 # seconds per input

mapfile -t fuzzers < <(grep -v '^$' "$build/fuzzers.txt" || true)
[ ${#fuzzers[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets listed in $build/fuzzers.txt" >&2; exit 1; }

out="$build/fuzz-logs"
rm -rf "$out"
mkdir -p "$out"

# fuzz_one TARGET: replay, then the fixed runs; the summary line goes to
# $out/<name>.sum, the whole output to $out/<name>.log.
fuzz_one() {
  local f="$1" name seeds log work rc=0
  name="$(basename "$f")"
  seeds="$root/tests/fuzz/corpus/$name"
  log="$out/$name.log"
  local common=(-timeout="$timeout" -rss_limit_mb=4096 -artifact_prefix="$out/$name-")
  local inputs=()
  [ -d "$seeds" ] && mapfile -t inputs < <(find "$seeds" -type f | LC_ALL=C sort)
  if [ ${#inputs[@]} -gt 0 ]; then
    "$f" "${common[@]}" "${inputs[@]}" >"$log" 2>&1 || rc=$?
    if [ $rc -ne 0 ]; then
      echo "$name: FAILED replaying its corpus (exit $rc), see $log" >"$out/$name.sum"
      return 0
    fi
  fi
  # Repeatable: compared values steer the mutations, and pointers are among
  # them, so the heap and the stack must lie the same way every time: no
  # address randomisation; the same argument and environment sizes whatever
  # the tree's folder (the run starts in a folder of fixed name length, its
  # paths relative, under a fixed environment); no timed rereading of the
  # corpus folder (the reader's allocations move the target's), and leaks
  # checked once at exit rather than by running an input again whenever
  # another thread's allocations make the counts differ.
  # The seeds go in as a list in byte order: libFuzzer reads a corpus folder
  # in the file system's order (on ext4 a hash with a seed of each file
  # system, on tmpfs the order of creation), shuffles that list with the
  # seeded generator and sorts it by size, so inputs of equal size kept the
  # order of the machine and the mutations differed from one to another.
  work="$(mktemp -d /tmp/zan-fuzz.XXXXXXXX)"
  mkdir "$work/new"
  ln -s "$f" "$work/fuzz"
  ln -s "$out" "$work/out"
  local list=()
  if [ ${#inputs[@]} -gt 0 ]; then
    if printf '%s\n' "${inputs[@]#"$seeds"/}" | grep -q ','; then
      echo "$name: FAILED: a corpus file's name holds a comma, which the seed list cannot carry" >"$out/$name.sum"
      rm -rf "$work"
      return 0
    fi
    ln -s "$seeds" "$work/seeds"
    # No newline at the end: libFuzzer would take it for part of the last name.
    (cd "$work" && find seeds/ -type f | LC_ALL=C sort | paste -sd, - | tr -d '\n') >"$work/seeds.txt"
    list=(-seed_inputs=@seeds.txt)
  fi
  (cd "$work" && env -i PATH=/usr/bin:/bin ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
    setarch "$(uname -m)" -R ./fuzz -timeout="$timeout" -rss_limit_mb=4096 -artifact_prefix="out/$name-" \
    -seed="$seed" -runs="$runs" -reload=0 -detect_leaks=0 "${list[@]}" new) >>"$log" 2>&1 || rc=$?
  rm -rf "$work"
  if [ $rc -ne 0 ]; then
    echo "$name: FAILED fuzzing (exit $rc), see $log" >"$out/$name.sum"
    return 0
  fi
  # libFuzzer passes over a listed file it cannot find (and empty ones).
  local seeded expected=0
  seeded="$(grep -oE 'INFO: seed corpus: files: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$' || true)"
  [ ${#inputs[@]} -eq 0 ] || expected="$(find "$seeds" -type f -size +0c | wc -l)"
  if [ "$expected" -gt 0 ] && [ "${seeded:-0}" -ne "$expected" ]; then
    echo "$name: FAILED: the run started from ${seeded:-no} of the $expected corpus files, see $log" >"$out/$name.sum"
    return 0
  fi
  local done_line executed
  # cov: edges reached, ft: features, corp: inputs in the corpus at the end.
  local figures
  figures="$(grep -E '^#[0-9]+[[:space:]]+DONE ' "$log" | tail -1 | sed -E 's/^#([0-9]+)[[:space:]]+DONE[[:space:]]+(cov: [0-9]+ ft: [0-9]+ corp: [0-9]+).*/runs \1, \2/' || true)"
  echo "$name: replayed ${#inputs[@]}, ${figures:-no figures}" >"$out/$name.sum"
}

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "-- fuzzing ${#fuzzers[@]} targets: corpus replay, then $runs runs from seed $seed (time-out ${timeout}s per input)"
for f in "${fuzzers[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$f" &
done
wait

failed=0
for f in "${fuzzers[@]}"; do
  name="$(basename "$f")"
  [ -f "$out/$name.sum" ] || echo "$name: FAILED (no result)" >"$out/$name.sum"
  cat "$out/$name.sum"
  if grep -q FAILED "$out/$name.sum"; then
    tail -60 "$out/$name.log"
    failed=1
  fi
done
exit $failed
