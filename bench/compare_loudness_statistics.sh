#!/usr/bin/env bash
# Loudness Statistics (measured from the document's store files block by
# block) against `ffmpeg -af ebur128=peak=true` on the same one-hour 48 kHz
# stereo WAV (made once in the work folder).
#
#   bench/compare_loudness_statistics.sh [build dir] [work dir]
#
# Targets: ours <= 0.3x ffmpeg's time, peak memory <= 100 MB.
set -euo pipefail

build="${1:-build}"
work="${2:-${TMPDIR:-/tmp}/wavelot-bench}"
ours="$build/bench/bench_LoudnessStatisticsBench"
[ -x "$ours" ] || { echo "build $ours first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }

mkdir -p "$work/temp"
file="$work/in.wav"
[ -s "$file" ] || sox -n -r 48000 -c 2 -b 16 "$file" synth 3600 pinknoise vol 0.3

start=$(date +%s.%N)
ffmpeg -nostats -hide_banner -i "$file" -af ebur128=peak=true -f null - >/dev/null 2>&1
end=$(date +%s.%N)
theirs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

WAVELOT_BENCH_FILE="$file" WAVELOT_TEMP_DIR="$work/temp" "$ours" --benchmark_format=csv 2>/dev/null | awk -F, -v t="$theirs" '
    NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
    { if ($col["error_occurred"] == "true") { print "error " $col["error_message"]; exit }
      s = $col["seconds"]; p = $col["peak_MB"]; r = s / t
      printf "ours %.2f s (measurement), ffmpeg %.2f s, ratio %.2f (target <= 0.3: %s), peak %.0f MB (target <= 100: %s)\n",
             s, t, r, (r <= 0.3 ? "ok" : "MISSED"), p, (p <= 100 ? "ok" : "MISSED") }'
