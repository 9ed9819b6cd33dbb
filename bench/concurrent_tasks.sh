#!/usr/bin/env bash
# Converts a batch of short generated clips through the quorvel CLI with the settings'
# maxConcurrentTasks at 1 and at 2, alternating, and prints the median wall-time ratio
# (two at once / one at a time). On 2 cores, x264 already spreads one encode over both, so
# the gain comes from the single-threaded parts (decode, audio, muxing, process start) that
# overlap; expect a modest gain (0.93 measured on eight 3-second 720p clips, 2 shared cores).
#
#   bench/concurrent_tasks.sh [ROUNDS] [CLIPS] [SECONDS] [SIZE]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
clips=${2:-8}
seconds=${3:-3}
size=${4:-1280x720}
cli=$PWD/build/src/quorvel
[ -x "$cli" ] || { echo "build first: scripts/build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APPDATA="$work/appdata" # the CLI's caches, as in a user's data folder
inputs=()
for ((c = 1; c <= clips; c++)); do
  input="$work/clip$c.mp4"
  ffmpeg -hide_banner -loglevel error -y -nostdin \
    -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" \
    -f lavfi -i "sine=frequency=$((220 * c)):duration=$seconds" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$input"
  inputs+=("$input")
done

# A settings folder per limit: the CLI reads maxConcurrentTasks from the preference store.
for limit in 1 2; do
  mkdir -p "$work/config$limit/QuorvelPro"
  printf '[General]\nmaxConcurrentTasks=%d\n' "$limit" >"$work/config$limit/QuorvelPro/QuorvelPro.conf"
done
run() { # LIMIT OUTPUT-FOLDER
  XDG_CONFIG_HOME="$work/config$1" "$cli" convert --preset smartphone --output-dir "$2" "${inputs[@]}" >/dev/null 2>&1
}
run 1 "$work/warm" # fills the caches a user's second run has

now() { date +%s.%N; }
ratios=()
for ((i = 1; i <= rounds; i++)); do
  rm -rf "$work/one" "$work/two"
  t0=$(now)
  run 1 "$work/one"
  t1=$(now)
  run 2 "$work/two"
  t2=$(now)
  [ "$(ls "$work/two" | wc -l)" -eq "$clips" ] || { echo "two at once: not every clip converted" >&2; exit 1; }
  a=$(echo "$t1 - $t0" | bc -l)
  b=$(echo "$t2 - $t1" | bc -l)
  ratio=$(echo "$b / $a" | bc -l)
  ratios+=("$ratio")
  printf 'round %d: one at a time %.3fs, two at once %.3fs, ratio %.4f\n' "$i" "$a" "$b" "$ratio"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
printf 'median wall-time ratio (two at once / one at a time, %d clips, %d cores): %.4f\n' \
  "$clips" "$(nproc)" "$(median "${ratios[@]}")"
