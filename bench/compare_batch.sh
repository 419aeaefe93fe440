#!/usr/bin/env bash
# Batch Process on eight five-minute 48 kHz stereo WAVs against the same
# files through Debian's tools. Targets: the chain (DeClip, EQ "Phone call
# clean-up", -23 LUFS) over all eight within 1.05x of the same chain run file
# by file; its own memory within 10 % of a run over one file; and with all
# steps off, per file, within 1.5x of `sox in.wav -b 16 out.wav`.
#
#   bench/compare_batch.sh            (after ./scripts/build.sh)
#
# bench_BatchBench makes its inputs (about 460 MB) in the system temp folder
# and removes them at the end; sox reads copies of the same signal made here.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WAVELOT_BUILD_DIR:-$repo/build}"
bench="$build/bench/bench_BatchBench"
data="${WAVELOT_BENCH_DIR:-${TMPDIR:-/tmp}/wavelot-bench}"
minutes="${WAVELOT_BENCH_MINUTES:-5}"

for tool in sox awk; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -x "$bench" ] || { echo "build first: $bench not found"; exit 1; }

mkdir -p "$data"
trap 'rm -f "$data"/batch-in-*.wav "$data"/batch-out-*.wav' EXIT
seconds=$(awk -v m="$minutes" 'BEGIN { print m * 60 }')
sox -n -r 48000 -c 2 -b 16 "$data/batch-in-1.wav" synth "$seconds" pinknoise vol 0.2
for i in 2 3 4 5 6 7 8; do cp "$data/batch-in-1.wav" "$data/batch-in-$i.wav"; done

start=$(date +%s.%N)
for i in 1 2 3 4 5 6 7 8; do sox "$data/batch-in-$i.wav" -b 16 "$data/batch-out-$i.wav"; done
end=$(date +%s.%N)
sox_per_file=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 8 }')

WAVELOT_BENCH_MINUTES="$minutes" "$bench" --benchmark_format=csv 2>/dev/null | awk -F, -v sox="$sox_per_file" '
    NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
    $col["error_occurred"] == "true" { print "error " $col["error_message"]; exit }
    { name = $col["name"]; gsub(/"/, "", name); sub(/\/.*/, "", name); t[name] = $col["real_time"] / 1000
      m[name] = $col["anon_peak_MB"]; per[name] = $col["s_per_file"] }
    END {
      r = t["BM_BatchEightFiles"] / t["BM_SameChainFileByFile"]
      printf "%-44s %8.2f s vs %8.2f s  ratio %5.2f  %s\n", "chain over 8 files vs file by file",
             t["BM_BatchEightFiles"], t["BM_SameChainFileByFile"], r, (r <= 1.05) ? "ok (<= 1.05)" : "MISSED (<= 1.05)"
      mr = (m["BM_BatchOneFile"] > 0) ? m["BM_BatchEightFiles"] / m["BM_BatchOneFile"] : 0
      printf "%-44s %8.0f MB vs %8.0f MB  ratio %5.2f  %s\n", "peak own memory, 8 files vs 1 file",
             m["BM_BatchEightFiles"], m["BM_BatchOneFile"], mr, (mr <= 1.10) ? "ok (<= 1.10)" : "MISSED (<= 1.10)"
      p = per["BM_BatchAllOffPerFile"]; rs = p / sox
      printf "%-44s %8.3f s vs %8.3f s  ratio %5.2f  %s\n", "all steps off per file vs sox -b 16",
             p, sox, rs, (rs <= 1.5) ? "ok (<= 1.5)" : "MISSED (<= 1.5)" }'
