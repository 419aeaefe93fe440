#!/usr/bin/env bash
# Clean Up Speech's round trip on one hour of 44.1 kHz stereo against the same
# trip through Debian's tools: sox to a 48 kHz float WAV, cp (the stand-in
# deep-filter of ours is a cp too), and sox back to 44.1 kHz float. Target:
# ours at most 1.5x theirs, with peak memory the buffer plus under 200 MB.
#
#   bench/compare_cleanup.sh            (after ./scripts/build.sh)
#
# The files (about 4 GB) go to $WAVELOT_BENCH_DIR, by default
# ${TMPDIR:-/tmp}/wavelot-bench, and are removed at the end.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WAVELOT_BUILD_DIR:-$repo/build}"
bench="$build/bench/bench_SpeechCleanUpBench"
data="${WAVELOT_BENCH_DIR:-${TMPDIR:-/tmp}/wavelot-bench}"

for tool in sox cp awk; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -x "$bench" ] || { echo "build first: $bench not found"; exit 1; }

mkdir -p "$data"
cd "$data"
trap 'rm -f cleanup-in.wav cleanup-48k.wav cleanup-out48k.wav cleanup-back.wav' EXIT
sox -n -r 44100 -c 2 -e floating-point -b 32 cleanup-in.wav synth 3600 whitenoise vol 0.25

start=$(date +%s.%N)
sox cleanup-in.wav -e floating-point -b 32 -r 48000 cleanup-48k.wav
cp cleanup-48k.wav cleanup-out48k.wav
sox cleanup-out48k.wav -e floating-point -b 32 -r 44100 cleanup-back.wav
end=$(date +%s.%N)
theirs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')

"$bench" --benchmark_format=csv 2>/dev/null | awk -F, -v b="$theirs" '
    NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
    $col["error_occurred"] == "true" { print "error " $col["error_message"]; exit }
    { a = $col["real_time"] / 1000; r = a / b; above = $col["anon_above_buffer_MB"]; mapped = $col["above_buffer_MB"]
      printf "%-40s %8s %8s %7s  %s\n", "task", "ours s", "tool s", "ratio", "verdict"
      printf "%-40s %8.2f %8.2f %7.2f  %s\n", "clean-up round trip, 1 h 44.1 kHz stereo", a, b, r,
             (r <= 1.5) ? "ok (<= 1.5)" : sprintf("MISSED by %.0f%% (<= 1.5)", (r / 1.5 - 1) * 100)
      printf "%-40s %8.0f MB above the buffer  %s\n", "peak memory of its own (anonymous)", above,
             (above < 200) ? "ok (< 200)" : "MISSED (< 200)"
      printf "%-40s %8.0f MB above the buffer  (with the mapped pages of the store read back)\n", "peak resident size", mapped }'
