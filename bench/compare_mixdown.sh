#!/usr/bin/env bash
# Mix-down of eight one-hour 48 kHz stereo tracks as a whole job from a saved
# session (open, then mix into a new store) beside `sox -m` of the same eight
# files into one float file.
#
#   bench/compare_mixdown.sh [build dir] [work dir] [minutes]
#
# Targets: ours <= 1.0x sox's time, peak resident memory <= 300 MB.
set -euo pipefail

build="${1:-build}"
work="${2:-${TMPDIR:-/tmp}/wavelot-bench-mix}"
minutes="${3:-60}"
ours="$build/bench/bench_MixDownJobBench"
[ -x "$ours" ] || { echo "build $ours first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }

mkdir -p "$work"
for t in 1 2 3 4 5 6 7 8; do
  [ -s "$work/track$t.wav" ] || sox -n -r 48000 -c 2 -b 16 "$work/track$t.wav" synth "$((minutes * 60))" pinknoise vol 0.1
done

start=$(date +%s.%N)
sox -m "$work"/track{1,2,3,4,5,6,7,8}.wav -e floating-point "$work/sox-mix.wav"
end=$(date +%s.%N)
rm -f "$work/sox-mix.wav"
theirs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

WAVELOT_BENCH_DIR="$work" "$ours" --benchmark_format=csv 2>/dev/null | awk -F, -v t="$theirs" '
    NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
    { if ($col["error_occurred"] == "true") { print "error " $col["error_message"]; exit }
      j = $col["job_s"]; p = $col["peak_MB"]; r = j / t
      printf "ours %.2f s (open %.2f s + mix %.2f s), sox -m %.2f s, ratio %.2f (target <= 1.0: %s), peak %.0f MB (target <= 300: %s)\n",
             j, $col["load_s"], $col["mix_s"], t, r, (r <= 1.0 ? "ok" : "MISSED"), p, (p <= 300 ? "ok" : "MISSED") }'
