#!/usr/bin/env bash
# One hour of 48 kHz stereo WAV into 32-bit float, ours against sox, on
# equal terms: each side runs several times, alternating; every run is a
# whole process timed from outside (start-up and the deletion of the output
# included on both sides); the input is read into the page cache before every
# run of either side. Prints the median and the
# spread (min-max) of each side and the ratio of the medians.
#
# Also times the editor started on the same file until it has drawn the
# waveform (its log line "Waveform shown: ..."), against sox's conversion.
#
#   bench/compare_import_fair.sh [runs]          quiet machine
#   WAVELOT_DISK_LOAD=1 bench/compare_import_fair.sh [runs]
#                                                beside a 4 GB dd to the same
#                                                disk (deleted afterwards)
#
# Inputs stay in $WAVELOT_BENCH_DIR (default ${TMPDIR:-/tmp}/wavelot-bench).
# Targets: import <= 1.0x sox; open < 1.5x sox's conversion.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WAVELOT_BUILD_DIR:-$repo/build}"
bench="$build/bench/bench_FileIoBench"
program="$build/Wavelot"
data="${WAVELOT_BENCH_DIR:-${TMPDIR:-/tmp}/wavelot-bench}"
runs="${1:-5}"

for tool in sox awk dd; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -x "$bench" ] || { echo "build first: $bench not found"; exit 1; }

mkdir -p "$data/temp"
export WAVELOT_BENCH_DIR="$data" WAVELOT_TEMP_DIR="$data/temp"
cd "$data"
[ -f in.wav ] || { echo "making in.wav"; sox -n -r 48000 -c 2 -b 16 in.wav synth 3600 pinknoise vol 0.3; }

loadpid=
cleanup() {
    [ -n "$loadpid" ] && kill "$loadpid" 2>/dev/null && wait "$loadpid" 2>/dev/null
    rm -f "$data/load.bin" "$data"/out.* "$data"/temp/*.raw
}
trap cleanup EXIT

if [ -n "${WAVELOT_DISK_LOAD:-}" ]; then
    echo "disk load: dd of 4 GB to $data, repeated while the runs last"
    ( while true; do dd if=/dev/zero of="$data/load.bin" bs=1M count=4096 conv=fsync status=none; rm -f "$data/load.bin"; done ) &
    loadpid=$!
    sleep 2
fi

warm() { cat in.wav >/dev/null; }

# sox's side deletes its output inside the timing, as our benchmark process
# deletes its store before it exits: letting go of 1.4 GB of freshly written
# pages costs time of its own while the disk is busy.
sox_and_delete() { sox in.wav -t f32 out.raw && rm -f out.raw; }

# Wall-clock seconds of a command.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Seconds from starting the editor on in.wav to its first paint of the audio.
open_seconds() {
    local home="$data/open-home" start end log pid
    rm -rf "$home"; mkdir -p "$home/home" "$home/config" "$home/share"
    start=$(date +%s.%N)
    # Without WAVELOT_TEMP_DIR the editor keeps its log (and its temp audio)
    # inside $home, where this looks for it.
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" \
        env -u WAVELOT_TEMP_DIR "$program" "$data/in.wav" >/dev/null 2>&1 &
    pid=$!
    local waited=0
    while :; do
        log=$(find "$home" -name 'Wavelot_*.log' 2>/dev/null | head -n 1)
        if [ -n "$log" ] && grep -q 'Waveform shown: ' "$log"; then break; fi
        kill -0 "$pid" 2>/dev/null || { echo "nan"; return; }
        waited=$((waited + 1))
        if [ $waited -gt 6000 ]; then kill "$pid"; wait "$pid" 2>/dev/null; echo "nan"; return; fi
        sleep 0.05
    done
    end=$(date +%s.%N)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    rm -rf "$home" "$data"/temp/*.raw
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# median and min-max of a list of numbers
summary() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f %.2f %.2f", m, v[1], v[NR] }'; }

ours=() theirs=() opens=()
for ((i = 1; i <= runs; ++i)); do
    warm; theirs+=("$(seconds sox_and_delete)"); rm -f out.raw
    warm; ours+=("$(seconds "$bench" --benchmark_filter='^BM_ImportWav/')"); rm -f "$data"/temp/*.raw
    if [ -x "$program" ] && [ -n "${DISPLAY:-}" ]; then warm; opens+=("$(open_seconds)"); fi
done

read -r om omin omax <<<"$(echo "${ours[*]}" | summary)"
read -r tm tmin tmax <<<"$(echo "${theirs[*]}" | summary)"
printf '%-36s %s runs%s, load average %s\n' "one hour 48 kHz stereo WAV" "$runs" "${WAVELOT_DISK_LOAD:+, beside a 4 GB dd}" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-30s median %6.2f s  (%.2f-%.2f)\n' "ours (import into store)" "$om" "$omin" "$omax"
printf '  %-30s median %6.2f s  (%.2f-%.2f)\n' "sox in.wav -t f32 out.raw; rm" "$tm" "$tmin" "$tmax"
awk -v a="$om" -v b="$tm" 'BEGIN { r = a / b; printf "  import ratio %.2f (target <= 1.00: %s)\n", r, (r <= 1.0) ? "ok" : "MISSED" }'
if [ ${#opens[@]} -gt 0 ]; then
    read -r pm pmin pmax <<<"$(echo "${opens[*]}" | summary)"
    printf '  %-30s median %6.2f s  (%.2f-%.2f)\n' "editor start to waveform" "$pm" "$pmin" "$pmax"
    awk -v a="$pm" -v b="$tm" 'BEGIN { r = a / b; printf "  open ratio %.2f (target < 1.50: %s)\n", r, (r < 1.5) ? "ok" : "MISSED" }'
fi
