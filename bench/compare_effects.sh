#!/usr/bin/env bash
# Times Amplify through the effect runner (bench_EffectsBench: one hour of 48 kHz
# stereo, from the document's store back into a new store, one undo step) beside
# `sox in.wav -e floating-point out.wav vol 6dB` on one hour of 48 kHz stereo.
#
#   bench/compare_effects.sh [build dir] [work dir]
#
# Target: our time <= sox's time.
set -euo pipefail

build="${1:-build}"
work="${2:-$(mktemp -d "${TMPDIR:-/tmp}/wavelot-effects-XXXXXX")}"
ours="$build/bench/bench_EffectsBench"
[ -x "$ours" ] || { echo "build $ours first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }

mkdir -p "$work/temp"
file="$work/hour.wav"
if [ ! -s "$file" ]; then
  echo "Making one hour of 48 kHz stereo in $file ..."
  sox -n -r 48000 -c 2 -b 16 "$file" synth 3600 pinknoise vol 0.3
fi

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

echo "sox vol 6dB ..."
t0=$(now)
sox "$file" -e floating-point "$work/out.wav" vol 6dB
t1=$(now)
theirs=$(calc "$t1 - $t0")
rm -f "$work/out.wav"

echo "Amplify through the runner ..."
report=$(WAVELOT_TEMP_DIR="$work/temp" XDG_DATA_HOME="$work/share" WAVELOT_BENCH_MINUTES=60 xvfb-run -a "$ours" \
           --benchmark_filter=Amplify --benchmark_format=json)
runner=$(grep -o '"runner_s": [0-9.e+-]*' <<<"$report" | awk '{print $2}')
echo "$report" | grep -E '"(runner_s|bare_amplify_s|read_and_store_s|overhead_over_baseline|peak_added_MB|one_copy_MB)"'

echo
echo "sox:    ${theirs} s"
echo "ours:   $(calc "$runner") s"
echo "ratio:  $(calc "$runner / $theirs") (target <= 1)"
