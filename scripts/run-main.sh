#!/usr/bin/env bash
# Builds everything in the plain configuration and runs the main job, then
# says in a few lines what it made and where. With --build-only it builds
# just the bundle and the two command-line tools, and says where the bundle is.
set -euo pipefail
source "$(dirname "$0")/common.sh"
started=$SECONDS
build_only=0
case "${1:-}" in
  "") ;;
  --build-only) build_only=1 ;;
  *)
    echo "usage: $0 [--build-only]" >&2
    exit 2
    ;;
esac
"$root/scripts/deps.sh"

bundle="$root/build/plain/Brindlehall Plus.vst3"
configure plain "${plain_options[@]}"
if [ $build_only -eq 1 ]; then
  build plain zan_module vst3host render
  taken=$((SECONDS - started))
  echo
  echo "Bundle: $bundle (built in $((taken / 60)) min $((taken % 60)) s)"
  exit 0
fi
build plain

# The product's sound: clicks rendered through the built bundle with its
# default preset, driven by vst3host as a host drives it (48 kHz stereo,
# blocks of 256); the file includes the reverb's tail until it is quiet.
rendered="$root/build/render/default-preset.wav"
mkdir -p "$(dirname "$rendered")"
"$root/build/plain/tools/vst3host/vst3host" render "$bundle" "$rendered" \
  --signal=clicks --length=3 --rate=48000 --block=256
echo

# Each benchmark's table and messages go into its result folder, next to its
# JSON; the console gets one line per benchmark. The benchmark library's
# "Library was built as DEBUG" warning lands there too: it describes how the
# distribution built that library, not this build (see README.md).
out="$root/build/bench-results"
mkdir -p "$out"
count=0
failed=()
# bench_editor_idle (among these) opens the bundle's editor on its own Xvfb, as the x11 tests do.
for b in "$root"/build/plain/bench/bench_*; do
  [ -x "$b" ] || continue
  name="$(basename "$b")"
  at=$SECONDS
  count=$((count + 1))
  # A failing benchmark is shown and the others still run.
  if ! "$b" --benchmark_min_time=0.2 --benchmark_out="$out/$name.json" --benchmark_out_format=json \
    >"$out/$name.txt" 2>&1; then
    failed+=("$name")
    echo "Benchmark $name FAILED after $((SECONDS - at)) s; the end of $out/$name.txt:"
    tail -n 20 "$out/$name.txt"
    continue
  fi
  echo "Benchmark $name: $((SECONDS - at)) s"
done

taken=$((SECONDS - started))
echo
echo "Summary"
echo "  Bundle:            $bundle"
echo "  Rendered audio:    $rendered"
echo "  Benchmark results: $out/ ($count benchmarks; NAME.txt the table, NAME.json the figures)"
if [ ${#failed[@]} -gt 0 ]; then
  echo "  Failed benchmarks: ${failed[*]}"
fi
echo "  Time taken:        $((taken / 60)) min $((taken % 60)) s"
[ ${#failed[@]} -eq 0 ]
