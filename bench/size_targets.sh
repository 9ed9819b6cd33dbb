#!/usr/bin/env bash
# Size targets on grainy clips (noise over moving colour, 720p): converts each clip through the
# quorvel CLI to each target, in one pass (CRF under a ceiling, a second attempt after a miss)
# and with --two-pass, and prints the size reached against the target. Each clip is also encoded
# once by bare ffmpeg at the same preset and the one-pass ceiling's rate, so the time column is
# a ratio against one plain encode measured in the same run.
#
#   bench/size_targets.sh [PRESET]      (veryfast unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-veryfast}
cli=$PWD/build/src/quorvel
[ -x "$cli" ] || { echo "build first: scripts/build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APPDATA="$work/appdata" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

clip() { # SECONDS
  local out="$work/grainy$1.mp4"
  ffmpeg -hide_banner -loglevel error -y -nostdin \
    -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$1" -f lavfi -i "sine=duration=$1" \
    -vf "noise=alls=60:allf=t+u" -c:v libx264 -preset ultrafast -crf 18 -pix_fmt yuv420p \
    -c:a aac -shortest "$out"
  echo "$out"
}
now() { date +%s.%N; }

# Clip length and the targets that suit it (a target under the audio's own size means nothing).
cases=("8:1 5" "30:5 20" "60:20 50")
printf '%-6s %-7s %-9s %-10s %-9s %-8s %s\n' clip target mode reached deviation 'time' verdict
misses=0
for entry in "${cases[@]}"; do
  seconds=${entry%%:*}
  input=$(clip "$seconds")
  for target in ${entry#*:}; do
    # Bare ffmpeg: one encode at the rate the ceiling would get (email audio, 64 kbit/s).
    rate=$(echo "($target * 8000000 * 0.99 - 64000 * $seconds) / $seconds" | bc)
    t0=$(now)
    ffmpeg -hide_banner -loglevel error -y -nostdin -i "$input" -c:v libx264 -preset "$preset" \
      -b:v "$rate" -c:a aac -b:a 64k "$work/bare.mp4"
    bare=$(echo "$(now) - $t0" | bc -l)
    for mode in one two; do
      rm -rf "$work/out"
      extra=()
      [ "$mode" = two ] && extra=(--two-pass)
      t0=$(now)
      "$cli" convert --preset email --target-size "$target" --speed-preset "$preset" "${extra[@]}" \
        --output-dir "$work/out" "$input" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
      took=$(echo "$(now) - $t0" | bc -l)
      bytes=$(stat -c %s "$work/out"/*)
      deviation=$(echo "($bytes / ($target * 1000000) - 1) * 100" | bc -l)
      verdict=ok
      if (($(echo "${deviation#-} > 5" | bc -l))); then
        verdict=MISS
        misses=$((misses + 1))
      fi
      printf '%-6s %-7s %-9s %-10s %+7.2f%%  %-8s %s\n' "${seconds}s" "${target}MB" "$mode" \
        "$(echo "scale=2; $bytes / 1000000" | bc)MB" "$deviation" "$(printf '%.2fx' "$(echo "$took / $bare" | bc -l)")" \
        "$verdict"
    done
  done
done
echo "targets missed by more than 5 %: $misses (time: against one bare ffmpeg encode of the same clip)"
