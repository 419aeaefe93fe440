#!/usr/bin/env bash
# Reading and writing one hour of 48 kHz stereo, ours against Debian's tools
# in the same run: prints both times and ours divided by theirs, with the
# target of each task and the peak memory of our imports.
#
#   bench/compare_fileio.sh            (after ./scripts/build.sh)
#
# Inputs and outputs (several GB) go to $WAVELOT_BENCH_DIR, by default
# ${TMPDIR:-/tmp}/wavelot-bench, never into the repository. The inputs are
# made once and kept for later runs; the outputs are removed at the end.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WAVELOT_BUILD_DIR:-$repo/build}"
bench="$build/bench/bench_FileIoBench"
resampler="$build/bench/bench_ResamplerBench"
data="${WAVELOT_BENCH_DIR:-${TMPDIR:-/tmp}/wavelot-bench}"

for tool in sox ffmpeg lame flac awk; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -x "$bench" ] && [ -x "$resampler" ] || { echo "build first: $bench not found"; exit 1; }

mkdir -p "$data/temp"
export WAVELOT_BENCH_DIR="$data"
export WAVELOT_TEMP_DIR="$data/temp"
cd "$data"

# One hour of pink noise: nothing compresses it unduly well.
[ -f in.wav ] || { echo "making in.wav"; sox -n -r 48000 -c 2 -b 16 in.wav synth 3600 pinknoise vol 0.3; }
[ -f in.flac ] || { echo "making in.flac"; flac -5 -s -f in.wav -o in.flac; }
[ -f in.mp3 ] || { echo "making in.mp3"; lame --quiet -b 320 -q 2 in.wav in.mp3; }
[ -f in.m4a ] || { echo "making in.m4a"; ffmpeg -nostdin -v error -y -i in.wav -c:a aac -b:a 192k in.m4a; }

# Wall-clock seconds of a command.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

# Our time and peak memory for one benchmark, each in its own process.
ours() {
    "$bench" --benchmark_filter="^BM_$1/" --benchmark_format=csv 2>/dev/null | awk -F, '
        NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
        { if ($col["error_occurred"] == "true") { print "error " $col["error_message"]; exit }
          printf "%.2f %.0f", $col["real_time"], $col["peak_MB"] }'
}

printf '%-34s %9s %9s %7s  %-8s %s\n' "task (one hour, 48 kHz stereo)" "ours s" "tool s" "ratio" "target" "peak MB / verdict"

# task, benchmark, target ratio, memory check (yes/no), tool command...
compare() {
    local task="$1" name="$2" target="$3" memory="$4"
    shift 4
    local theirs result mine peak
    theirs=$(seconds "$@")
    result=$(ours "$name")
    if [[ "$result" == error* ]]; then
        printf '%-34s %s\n' "$task" "$result"
        return
    fi
    read -r mine peak <<<"$result"
    awk -v task="$task" -v a="$mine" -v b="$theirs" -v t="$target" -v p="$peak" -v m="$memory" 'BEGIN {
        r = a / b
        if (t == "-") { verdict = "no time target"; shown = "-" }
        else { verdict = (r <= t) ? "ok" : sprintf("MISSED by %.0f%%", (r / t - 1) * 100); shown = "<= " t }
        if (m == "yes") verdict = sprintf("%d MB %s, %s", p, (p < 100) ? "ok" : "MISSED", verdict)
        printf "%-34s %9.2f %9.2f %7.2f  %-8s %s\n", task, a, b, r, shown, verdict }'
    rm -f "$data"/out.* "$data"/temp/*.raw
}

compare "import WAV (vs sox to f32)"   ImportWav 1.00 yes sox in.wav -t f32 out.raw
compare "open WAV to waveform (vs sox f32)" WaveformWav 1.00 yes sox in.wav -t f32 out.raw
compare "import FLAC (vs flac -d)"     ImportFlac - yes flac -d -s -f in.flac -o out.wav
compare "import MP3 (vs ffmpeg f32le)" ImportMp3 1.20 yes ffmpeg -nostdin -v error -y -i in.mp3 -f f32le out.raw
compare "import M4A (vs ffmpeg f32le)" ImportM4a 1.20 yes ffmpeg -nostdin -v error -y -i in.m4a -f f32le out.raw
# Our export syncs the file before it reports success, so sox's time includes the sync.
compare "export WAV 24-bit (sox + sync)" ExportWav24 1.10 yes bash -c 'sox in.wav -b 24 out.wav && sync out.wav'
compare "export FLAC 16-bit level 5"   ExportFlac16 1.00 yes flac -5 -s -f in.wav -o out.flac
compare "export MP3 320 kbps CBR q2"   ExportMp3At320 1.05 no lame --quiet -b 320 -q 2 in.wav out.mp3

echo
echo "resampler, one hour of 48 kHz stereo in memory (no target):"
"$resampler" 2>/dev/null | awk '/^BM_/ { printf "  %-34s %s %s\n", $1, $2, $3 }'
