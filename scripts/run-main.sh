#!/usr/bin/env bash
# Builds everything in the plain configuration and runs the main job.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

build_config plain -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZAN_BUILD_BENCH=ON

# The product's sound: a generated signal through the audio graph with
# factory program 0, rendered by tools/render.
rendered="$root/build/render/generated-program0.wav"
mkdir -p "$(dirname "$rendered")"
"$root/build/plain/tools/render/render" --program=0 --length=3 --tail=4 "$rendered"
echo "Rendered audio: $rendered"
echo

out="$root/build/bench-results"
mkdir -p "$out"
# bench_editor_idle (among these) opens the bundle's editor on its own Xvfb, as the x11 tests do.
for b in "$root"/build/plain/bench/bench_*; do
  [ -x "$b" ] || continue
  name="$(basename "$b")"
  echo "== $name"
  "$b" --benchmark_min_time=0.2 --benchmark_out="$out/$name.json" --benchmark_out_format=json
done
echo
echo "Benchmark results: $out"
