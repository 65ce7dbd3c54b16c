#!/usr/bin/env bash
# Builds everything in the plain configuration and runs the main job.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/deps.sh"

build_config plain "${plain_options[@]}"

# The product's sound: clicks rendered through the built bundle with its
# default preset, driven by vst3host as a host drives it (48 kHz stereo,
# blocks of 256); the file includes the effect's tail.
rendered="$root/build/render/default-preset.wav"
mkdir -p "$(dirname "$rendered")"
"$root/build/plain/tools/vst3host/vst3host" render "$root/build/plain/Brindlehall Plus.vst3" "$rendered" \
  --signal=clicks --length=3 --rate=48000 --block=256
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
