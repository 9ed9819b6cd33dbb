#!/usr/bin/env bash
# What a build costs, with the project's build measures (precompiled headers, unity batches,
# lld, line tables only, lightly optimised test programs) against the same tree built without
# them, both from clean and without ccache, in this one run:
#   - clean build: CPU time (user + sys) and wall time; goal: with ≤ 0.4 × without (CPU)
#   - rebuild after touching one widget source: wall time; goal ≤ 20 s on an idle machine
# Takes two whole builds (some twenty minutes on two cores); leaves build/ alone.
#
#   bench/build_time.sh [WIDGET_SOURCE]
set -euo pipefail
cd "$(dirname "$0")/.."
widget=${1:-src/widgets/common/chip_row.cpp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CCACHE_DISABLE=1
TIMEFORMAT='%U %S %R'

# Prints "cpu wall" for one command (bash's time counts every child's CPU).
measure() {
  local times
  times=$({ time "$@" >"$work/log" 2>&1; } 2>&1) || { cat "$work/log" >&2; exit 1; }
  awk '{ printf "%.1f %.1f\n", $1 + $2, $3 }' <<<"$times"
}

build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  measure cmake --build "$dir" --parallel "$(nproc)"
}

touched() {
  local dir=$1
  touch "$widget"
  measure cmake --build "$dir" --parallel "$(nproc)"
}

echo "clean build without the measures..."
read -r plain_cpu plain_wall < <(build "$work/plain" -DQUORVEL_PRECOMPILED_HEADERS=OFF -DQUORVEL_LEAN_DEBUG_INFO=OFF -DQUORVEL_UNITY_BUILD=OFF \
  -DQUORVEL_LIGHT_TEST_OPTIMISATION=OFF -DQUORVEL_FAST_LINKER=OFF)
read -r plain_touch_cpu plain_touch_wall < <(touched "$work/plain")
rm -rf "$work/plain"
echo "clean build with the measures..."
read -r fast_cpu fast_wall < <(build "$work/fast")
read -r fast_touch_cpu fast_touch_wall < <(touched "$work/fast")

printf '%-34s %12s %12s %8s\n' "" "without" "with" "ratio"
printf '%-34s %10.0f s %10.0f s %8.2f\n' "clean build, CPU (user + sys)" "$plain_cpu" "$fast_cpu" \
  "$(bc -l <<<"$fast_cpu / $plain_cpu")"
printf '%-34s %10.0f s %10.0f s %8.2f\n' "clean build, wall" "$plain_wall" "$fast_wall" \
  "$(bc -l <<<"$fast_wall / $plain_wall")"
printf '%-34s %10.1f s %10.1f s %8.2f\n' "rebuild after touching $(basename "$widget"), wall" \
  "$plain_touch_wall" "$fast_touch_wall" "$(bc -l <<<"$fast_touch_wall / $plain_touch_wall")"
