#!/usr/bin/env bash
# Amplify, Normalize, the Graphic EQ, Normalize to Loudness, Noise Reduction
# and DeClip through the effect runner (bench_BlockRunnerBench, one process per run for a clean peak
# memory), whole-buffer ("before") and block by block ("after"), beside their
# command-line equivalents on the same length of 48 kHz stereo:
#   sox vol 6dB; sox --norm=-1; eight sox equalizer bands;
#   ffmpeg ebur128 (the measurement) then sox vol (the gain);
#   sox noisered with a profile of the first two seconds (the profile is
#   taken before the clock starts, as ours is); DeClip has no sox equivalent;
#   Stretch to 80 % and 125 % beside sox tempo -s 1.25 and 0.8.
#
#   bench/compare_block_runner.sh [build dir] [minutes] [work dir] [effects]
#
# effects: the numbers to run, default "0 1 2 3 4 5 6 7".
#
# Target: after <= 1.0 x the tool, peak memory <= 150 MB above the document.
set -euo pipefail

build="${1:-build}"
minutes="${2:-10}"
work="${3:-$(mktemp -d "${TMPDIR:-/tmp}/wavelot-blocks-XXXXXX")}"
effects="${4:-0 1 2 3 4 5 6 7}"
ours="$build/bench/bench_BlockRunnerBench"
[ -x "$ours" ] || { echo "build $ours first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }

mkdir -p "$work/temp"
file="$work/in-$minutes.wav"
if [ ! -s "$file" ]; then
  echo "Making $minutes minutes of 48 kHz stereo in $file ..."
  sox -n -r 48000 -c 2 -b 16 "$file" synth "$((minutes * 60))" pinknoise vol 0.3
fi

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
timed() { local t0 t1; t0=$(now); "$@" >/dev/null 2>&1; t1=$(now); calc "$t1 - $t0"; }

out="$work/out.wav"
sox_amplify=$(timed sox "$file" -e floating-point "$out" vol 6dB)
sox_normalize=$(timed sox --norm=-1 "$file" -e floating-point "$out")
sox_eq=$(timed sox "$file" -e floating-point "$out" equalizer 31.5 1.41q -3 equalizer 63 1.41q 2 equalizer 125 1.41q -4 \
           equalizer 250 1.41q 3 equalizer 500 1.41q -2 equalizer 1000 1.41q 4 equalizer 2000 1.41q -1 equalizer 4000 1.41q 2)
measure=$(timed ffmpeg -nostats -hide_banner -i "$file" -af ebur128=peak=true -f null -)
gain=$(timed sox "$file" -e floating-point "$out" vol 3dB)
sox_loudness=$(calc "$measure + $gain")
sox "$file" -n trim 0 2 noiseprof "$work/noise.prof" 2>/dev/null
sox_noise=$(timed sox "$file" -e floating-point "$out" noisered "$work/noise.prof" 0.21)
sox_shorter=$(timed sox "$file" -e floating-point "$out" tempo -s 1.25)
sox_longer=$(timed sox "$file" -e floating-point "$out" tempo -s 0.8)
rm -f "$out"

counter() { grep -o "\"$1\": [0-9.e+-]*" <<<"$2" | awk '{print $2}'; }

names=(Amplify Normalize "Graphic EQ" "Loudness" "Noise Red." "DeClip" "Stretch 80%" "Stretch125%")
theirs=("$sox_amplify" "$sox_normalize" "$sox_eq" "$sox_loudness" "$sox_noise" "" "$sox_shorter" "$sox_longer")
printf '%-11s %9s | %-28s | %-28s\n' "effect" "tool s" "before: s  ratio  peak/above MB" "after: s  ratio  peak/above MB"
for effect in $effects; do
  line=$(printf '%-11s %9s' "${names[$effect]}" "${theirs[$effect]}")
  for blocks in 0 1; do
    report=$(WAVELOT_TEMP_DIR="$work/temp" XDG_DATA_HOME="$work/share" WAVELOT_BENCH_MINUTES="$minutes" xvfb-run -a "$ours" \
               --benchmark_filter="BM_Effect/effect:$effect/blocks:$blocks/" --benchmark_format=json 2>/dev/null)
    s=$(counter seconds "$report"); peak=$(counter peak_MB "$report"); above=$(counter above_document_MB "$report")
    ratio="-"
    [ -n "${theirs[$effect]}" ] && ratio=$(calc "$s / ${theirs[$effect]}")
    line+=$(printf ' | %7.2f %6s %6.0f/%-6.0f' "$s" "$ratio" "$peak" "$above")
  done
  echo "$line"
done
