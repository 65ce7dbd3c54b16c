# Shared by the scripts: configure and build one configuration.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
export CCACHE_DIR="${CCACHE_DIR:-$root/.ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# The plain configuration of both set-up commands: the product, the tools, the
# benchmarks, and the tests the sanitizer configurations leave out.
plain_options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZAN_BUILD_BENCH=ON
  "-DZAN_TEST_LABELS=slow;bigmem;realtime;bundle")

# configure DIR [cmake options...]: warnings are errors in every
# configuration of the scripts (a plain cmake shows them and builds).
configure() {
  local dir="$root/build/$1"
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DZAN_WERROR=ON "$@" >/dev/null
}

# build DIR [targets...]: everything when no target is named.
build() {
  local dir="$root/build/$1"
  shift
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "$@"
  else
    cmake --build "$dir" -j "$jobs"
  fi
}

# build_config DIR [cmake options...]
build_config() {
  configure "$@"
  build "$1"
}

# cpu_now: sets cpu to the processor seconds (user and system) of this
# shell's finished children; `times` must run in this shell, not a copy.
cpu_now() {
  local f
  f="$(mktemp)"
  times >"$f"
  cpu="$(tail -1 "$f" | awk '{ s = 0; for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); s += p[1] * 60 + p[2] } printf "%d", s }')"
  rm -f "$f"
}

# timed LABEL COMMAND...: runs the command, then prints how long it took.
timed() {
  local label="$1" start=$SECONDS before
  shift
  cpu_now
  before=$cpu
  "$@"
  cpu_now
  echo "-- $label: $((SECONDS - start)) s, $((cpu - before)) s of processor time"
}
