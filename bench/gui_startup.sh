#!/usr/bin/env bash
# Cold start of the window: the time from launching quorvel-pro to its first painted frame
# (all three pages built), and the resident memory two seconds later. Prints each run and the
# medians. Goals on a quiet machine: first frame within 150 ms, at most 60 MB resident (pin it to
# two cores with `taskset -c 0,1 bench/gui_startup.sh` to see a two-core machine).
# Runs under Xvfb when xvfb-run is installed (a real X server), else on the offscreen platform.
#
#   bench/gui_startup.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
gui=$PWD/build/src/quorvel-pro
[ -x "$gui" ] || { echo "build first: scripts/build" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" APPDATA="$home/appdata" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export QUORVEL_BOX_DIR="$home/boxes" QUORVEL_REPORT_STARTUP=1
# A runtime folder of its own: a window the user has open would otherwise take each start's files
# and end it before it paints.
export XDG_RUNTIME_DIR="$home"

run_once() {
  local start
  start=$(date +%s%3N)
  local output
  if command -v xvfb-run >/dev/null && [ -z "${OFFSCREEN:-}" ]; then
    # Xvfb starts before the program; the clock starts inside, just before the program.
    output=$(xvfb-run --auto-servernum sh -c 'date +%s%3N; exec "$0"' "$gui" 2>/dev/null)
    start=$(head -1 <<<"$output")
  else
    output=$(QT_QPA_PLATFORM=offscreen "$gui" 2>/dev/null)
  fi
  local frame rss
  frame=$(grep first-frame-epoch-ms <<<"$output" | awk '{print $2}')
  rss=$(grep idle-rss-bytes <<<"$output" | awk '{print $2}')
  echo "$((frame - start)) $((rss / 1024 / 1024))"
}

frames=()
memories=()
for ((i = 1; i <= rounds; i++)); do
  read -r ms mb < <(run_once)
  frames+=("$ms")
  memories+=("$mb")
  echo "run $i: first frame after ${ms} ms, ${mb} MB resident after 2 s"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
echo "median first frame: $(median "${frames[@]}") ms (goal 150 ms)"
echo "median idle memory: $(median "${memories[@]}") MB (goal 60 MB)"
