#!/usr/bin/env bash
# Converts one clip with the "smartphone" recipe through the whole core (the quorvel CLI:
# probe, task, recipe check, progress parsing, output check) and with bare ffmpeg given the
# very arguments the CLI used (read from its own debug line, so the two cannot drift apart),
# alternating A B A B, and prints the median wall-time ratio A/B and the CPU share of the
# quorvel process itself. Goal: ratio at most 1.02 on a 4-second 720p clip, own CPU well under
# 1% of ffmpeg's.
#
#   bench/convert_overhead.sh [ROUNDS] [SECONDS] [SIZE]
#   COLD=1 bench/convert_overhead.sh   every run a first run: the kept FFprobe answers and
#                                      encoder list are removed before each
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
seconds=${2:-4}
size=${3:-1280x720}
cli=$PWD/build/src/quorvel
[ -x "$cli" ] || { echo "build first: scripts/build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APPDATA="$work/appdata" # the CLI's caches live here, as they would in a user's data folder
input="$work/input.mp4"
ffmpeg -hide_banner -loglevel error -y -nostdin \
  -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:duration=$seconds" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$input"

# One run to learn the exact command, which also fills the caches a user's second run has.
debug=$(QUORVEL_DEBUG=1 "$cli" convert --preset smartphone --output-dir "$work/warm" "$input" 2>&1 >/dev/null)
line=$(grep '^\[FFmpegWrapper.convert\] Full command: ' <<<"$debug" | head -1)
read -r -a command <<<"${line#*Full command: }"
ffmpeg_bin=${command[0]}
args=("${command[@]:1:${#command[@]}-2}")
echo "ffmpeg arguments: ${args[*]}"

now() { date +%s.%N; }
ratios=()
cpu_shares=()
for ((i = 1; i <= rounds; i++)); do
  rm -rf "$work/a" "$work/b.mp4"
  [ -n "${COLD:-}" ] && rm -rf "$APPDATA/QuorvelPro/cache"
  t0=$(now)
  cpu_line=$(QUORVEL_REPORT_CPU=1 "$cli" convert --preset smartphone --output-dir "$work/a" "$input" 2>&1 >/dev/null | grep 'quorvel cpu seconds' || true)
  t1=$(now)
  bare_cpu=$( { TIMEFORMAT='%U %S'; time "$ffmpeg_bin" -nostdin "${args[@]}" "$work/b.mp4" >/dev/null 2>/dev/null; } 2>&1 | tail -1)
  t2=$(now)
  a=$(echo "$t1 - $t0" | bc -l)
  b=$(echo "$t2 - $t1" | bc -l)
  ratio=$(echo "$a / $b" | bc -l)
  ratios+=("$ratio")
  own=${cpu_line##*: }
  ffcpu=$(echo "$bare_cpu" | awk '{print $1 + $2}')
  share=$(echo "100 * $own / $ffcpu" | bc -l)
  cpu_shares+=("$share")
  printf 'round %d: core %.3fs, bare ffmpeg %.3fs, ratio %.4f, quorvel cpu %.3fs (%.3f%% of ffmpeg cpu %.2fs)\n' \
    "$i" "$a" "$b" "$ratio" "$own" "$share" "$ffcpu"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
printf 'median wall-time ratio (core / bare ffmpeg): %.4f\n' "$(median "${ratios[@]}")"
printf 'median quorvel CPU share of ffmpeg CPU: %.3f%%\n' "$(median "${cpu_shares[@]}")"
