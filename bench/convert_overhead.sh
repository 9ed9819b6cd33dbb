#!/usr/bin/env bash
# Converts one 1080p clip with the "smartphone" recipe through the whole core (the quorvel
# CLI: probe, task, progress parsing) and with bare ffmpeg given the same arguments,
# alternating A B A B, and prints the median wall-time ratio A/B and the CPU share of the
# quorvel process itself. Goal: ratio at most 1.02, own CPU well under 1% of ffmpeg's.
#
#   bench/convert_overhead.sh [ROUNDS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
seconds=${2:-6}
cli=build/src/quorvel
[ -x "$cli" ] || { echo "build first: scripts/build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/input_1080p.mp4"
ffmpeg -hide_banner -loglevel error -y -nostdin \
  -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:duration=$seconds" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$input"

now() { date +%s.%N; }
ratios=()
cpu_shares=()
for ((i = 1; i <= rounds; i++)); do
  rm -rf "$work/a" "$work/b.mp4"
  t0=$(now)
  cpu_line=$(QUORVEL_REPORT_CPU=1 "$cli" convert --preset smartphone --output-dir "$work/a" "$input" 2>&1 >/dev/null | grep 'quorvel cpu seconds' || true)
  t1=$(now)
  # Bare ffmpeg with exactly the arguments the core builds for this recipe.
  bare_cpu=$( { /usr/bin/env TIMEFORMAT='%U %S' bash -c 'time ffmpeg -hide_banner -y -nostdin -i "$0" -c:v libx264 -crf 23 -preset medium -c:a aac -b:a 128000 -movflags +faststart -progress pipe:1 -stats_period 0.5 "$1" >/dev/null 2>/dev/null' "$input" "$work/b.mp4"; } 2>&1 | tail -1)
  t2=$(now)
  a=$(echo "$t1 - $t0" | bc -l)
  b=$(echo "$t2 - $t1" | bc -l)
  ratio=$(echo "$a / $b" | bc -l)
  ratios+=("$ratio")
  own=${cpu_line##*: }
  ffcpu=$(echo "$bare_cpu" | awk '{print $1 + $2}')
  share=$(echo "100 * $own / $ffcpu" | bc -l)
  cpu_shares+=("$share")
  printf 'round %d: core %.2fs, bare ffmpeg %.2fs, ratio %.4f, quorvel cpu %.3fs (%.3f%% of ffmpeg cpu %.1fs)\n' \
    "$i" "$a" "$b" "$ratio" "$own" "$share" "$ffcpu"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
printf 'median wall-time ratio (core / bare ffmpeg): %.4f\n' "$(median "${ratios[@]}")"
printf 'median quorvel CPU share of ffmpeg CPU: %.3f%%\n' "$(median "${cpu_shares[@]}")"
