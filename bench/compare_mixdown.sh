#!/usr/bin/env bash
# Mix-down of eight one-hour 48 kHz stereo tracks as a whole job from a saved
# session (open, then mix into a new store) beside `sox -m` of the same eight
# files into one float file, in the same run.
#
#   bench/compare_mixdown.sh [build dir] [work dir] [minutes]
#
# Targets: ours <= 0.8x sox's time, peak resident memory <= 150 MB. Both
# sides' CPU seconds and minor page faults are printed beside them, and the
# load average, since the machine may be shared.
set -euo pipefail

build="${1:-build}"
work="${2:-${TMPDIR:-/tmp}/wavelot-bench-mix}"
minutes="${3:-60}"
ours="$build/bench/bench_MixDownJobBench"
[ -x "$ours" ] || { echo "build $ours first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 1; }

mkdir -p "$work"
for t in 1 2 3 4 5 6 7 8; do
  [ -s "$work/track$t.wav" ] || sox -n -r 48000 -c 2 -b 16 "$work/track$t.wav" synth "$((minutes * 60))" pinknoise vol 0.1
done

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
theirs=$(/usr/bin/time -f "%e %U %S %R %M" sox -m "$work"/track{1,2,3,4,5,6,7,8}.wav -e floating-point "$work/sox-mix.wav" 2>&1 >/dev/null | tail -1)
rm -f "$work/sox-mix.wav"

WAVELOT_BENCH_DIR="$work" "$ours" --benchmark_format=csv 2>/dev/null | awk -F, -v theirs="$theirs" '
    BEGIN { split(theirs, s, " "); t = s[1]; tcpu = s[2] + s[3]; tfaults = s[4]; tpeak = s[5] / 1024 }
    NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
    { if ($col["error_occurred"] == "true") { print "error " $col["error_message"]; exit }
      j = $col["job_s"]; p = $col["peak_MB"]; r = j / t
      printf "ours %.2f s (open %.2f s + mix %.2f s), CPU %.1f s, %d minor faults, peak %.0f MB\n",
             j, $col["load_s"], $col["mix_s"], $col["cpu_s"], $col["minor_faults"], p
      printf "sox -m %.2f s, CPU %.1f s, %d minor faults, peak %.0f MB\n", t, tcpu, tfaults, tpeak
      printf "ratio %.2f (target <= 0.8: %s), peak %.0f MB (target <= 150: %s)\n",
             r, (r <= 0.8 ? "ok" : "MISSED"), p, (p <= 150 ? "ok" : "MISSED") }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
