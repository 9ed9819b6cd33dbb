#!/usr/bin/env bash
# Probing many files, pinned to two cores (taskset -c 0,1), ratios measured in one run:
#   1. `quorvel probe` on fresh files (no kept answers) against a sequential bare ffprobe loop
#      and against `parallel -j2 ffprobe` (goals: at most 0.8 x the loop, within 1.1 x of
#      parallel);
#   2. files into the window's file list (bench_window_intake): side by side against one
#      after another, as the list probed before (goal at most 0.6 x), with the longest stall
#      of the event loop meanwhile;
#   3. a cold merge of three clips (`quorvel edit merge`, fresh cache) against the bare
#      concat copy FFmpeg does for it (goal at most 1.5 x).
# Needs GNU parallel (Debian package `parallel`, in scripts/install-deps).
#
#   bench/probe_intake.sh [FILES] [ROUNDS] [WINDOW_FILES] [CLIP_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-100}
rounds=${2:-5}
window_files=${3:-500}
clip_seconds=${4:-5}
cli=$PWD/build/src/quorvel
intake=$PWD/build/bench/bench_window_intake
[ -x "$cli" ] && [ -x "$intake" ] || { echo "build first: scripts/build" >&2; exit 1; }
command -v parallel >/dev/null || { echo "GNU parallel is needed: scripts/install-deps" >&2; exit 1; }
pin=(taskset -c 0,1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QUORVEL_BOX_DIR="$work/boxes"
mkdir -p "$HOME"

ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=2 -f lavfi -i sine=duration=2 \
  -c:v libx264 -preset veryfast -c:a aac -shortest "$work/clip.mp4"
for ((i = 0; i < files; i++)); do cp "$work/clip.mp4" "$work/in_$i.mp4"; done
inputs=("$work"/in_*.mp4)
probe_args=(-v quiet -print_format json -show_format -show_streams -show_chapters)

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

loop_times=()
parallel_times=()
cli_times=()
for ((round = 1; round <= rounds; round++)); do
  start=$(now)
  "${pin[@]}" sh -c 'for f in "$@"; do ffprobe '"${probe_args[*]}"' "$f" >/dev/null; done' sh "${inputs[@]}"
  loop_times+=("$(elapsed "$start" "$(now)")")

  start=$(now)
  printf '%s\n' "${inputs[@]}" | "${pin[@]}" parallel --will-cite -j2 ffprobe "${probe_args[@]}" {} >/dev/null
  parallel_times+=("$(elapsed "$start" "$(now)")")

  # A cache folder of its own each round: every file is fresh to the command.
  start=$(now)
  XDG_CACHE_HOME="$work/cache_$round" "${pin[@]}" "$cli" probe "${inputs[@]}" >/dev/null
  cli_times+=("$(elapsed "$start" "$(now)")")
  echo "round $round: quorvel probe ${cli_times[-1]} s, ffprobe loop ${loop_times[-1]} s," \
    "parallel -j2 ${parallel_times[-1]} s"
done
cli_median=$(median "${cli_times[@]}")
loop_median=$(median "${loop_times[@]}")
parallel_median=$(median "${parallel_times[@]}")
echo "quorvel probe, $files fresh files on 2 cores: $cli_median s;" \
  "$(ratio "$cli_median" "$loop_median") x the ffprobe loop ($loop_median s, goal <= 0.8)," \
  "$(ratio "$cli_median" "$parallel_median") x parallel -j2 ($parallel_median s, goal <= 1.1)"

echo
XDG_CACHE_HOME="$work/cache_window" "${pin[@]}" "$intake" "$window_files" 3

echo
for name in a b c; do
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$clip_seconds" \
    -f lavfi -i "sine=frequency=440:duration=$clip_seconds" -c:v libx264 -preset veryfast -c:a aac \
    -shortest "$work/part_$name.mp4"
done
parts=("$work/part_a.mp4" "$work/part_b.mp4" "$work/part_c.mp4")
printf "file '%s'\n" "${parts[@]}" >"$work/parts.txt"
merge_times=()
concat_times=()
for ((round = 1; round <= rounds; round++)); do
  rm -f "$work"/joined_*.mp4 "$work/concat.mp4"
  start=$(now)
  "${pin[@]}" ffmpeg -v error -y -f concat -safe 0 -i "$work/parts.txt" -c copy "$work/concat.mp4"
  concat_times+=("$(elapsed "$start" "$(now)")")
  # Cold: no answer about the clips is kept from an earlier round.
  start=$(now)
  XDG_CACHE_HOME="$work/merge_cache_$round" "${pin[@]}" "$cli" edit merge -q --output "$work/joined_$round.mp4" \
    "${parts[@]}" >/dev/null
  merge_times+=("$(elapsed "$start" "$(now)")")
  echo "round $round: quorvel edit merge ${merge_times[-1]} s, bare concat copy ${concat_times[-1]} s"
done
merge_median=$(median "${merge_times[@]}")
concat_median=$(median "${concat_times[@]}")
echo "cold merge of three ${clip_seconds} s clips on 2 cores: $merge_median s;" \
  "$(ratio "$merge_median" "$concat_median") x the bare concat copy ($concat_median s, goal <= 1.5)"
