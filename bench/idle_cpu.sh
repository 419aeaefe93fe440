#!/usr/bin/env bash
# What the editor costs while nobody touches it: CPU time of the process
# (user + system, from /proc/<pid>/stat) over 30 seconds of doing nothing,
# as a percentage of one core. Two cases: no file open, and one hour of
# 48 kHz stereo open. Target: under 0.5 % in both.
#
#   bench/idle_cpu.sh            (after ./scripts/build.sh; runs under
#                                 xvfb-run by itself when no DISPLAY is set)
#
# The one-hour input is the one compare_fileio.sh makes, kept in
# $WAVELOT_BENCH_DIR (default ${TMPDIR:-/tmp}/wavelot-bench). Measuring starts
# $WAVELOT_IDLE_SETTLE seconds (default 15) after the start or the open, once
# the start-up's own short-lived work (the focus retries, the tooltips of a
# pointer that was over the new window) is over. Each wake-up costs more on a
# loaded machine: the load average is printed with the figures.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WAVELOT_BUILD_DIR:-$repo/build}"
program="$build/Wavelot"
data="${WAVELOT_BENCH_DIR:-${TMPDIR:-/tmp}/wavelot-bench}"
seconds="${WAVELOT_IDLE_SECONDS:-30}"
settle="${WAVELOT_IDLE_SETTLE:-15}"

[ -x "$program" ] || { echo "build first: $program not found"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "missing: xvfb-run (scripts/install-deps.sh installs it)"; exit 1; }
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi

mkdir -p "$data"
[ -f "$data/in.wav" ] || { echo "making in.wav"; sox -n -r 48000 -c 2 -b 16 "$data/in.wav" synth 3600 pinknoise vol 0.3; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavelot-idle-XXXXXX")
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

ticks=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# case name, then the editor's arguments. Waits for the start (and the open)
# to finish and settle, then measures.
measure() {
    local name="$1"; shift
    local home="$scratch/$name"
    mkdir -p "$home/home" "$home/config" "$home/share" "$home/temp"
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" WAVELOT_TEMP_DIR="$home/temp" \
        "$program" "$@" >/dev/null 2>&1 &
    pid=$!

    local log="" waited=0
    while [ $waited -lt 600 ]; do
        log=$(find "$home" -name 'Wavelot_*.log' 2>/dev/null | head -n 1)
        if [ -n "$log" ]; then
            if [ $# -eq 0 ] || grep -q '^.*Opened ' "$log"; then break; fi
        fi
        sleep 0.5; waited=$((waited + 1))
    done
    sleep "$settle"

    local before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid"; wait "$pid" 2>/dev/null || true; pid=

    awk -v n="$name" -v a="$before" -v b="$after" -v t="$ticks" -v s="$seconds" 'BEGIN {
        p = (b - a) / t / s * 100
        printf "%-28s %8.2f %%  (target < 0.5 %%: %s)\n", n, p, (p < 0.5) ? "ok" : "MISSED" }'
}

echo "idle CPU over ${seconds} s, percent of one core (load average $(cut -d' ' -f1-3 /proc/loadavg))"
measure "no file"
measure "one hour 48 kHz stereo" "$data/in.wav"
