#!/usr/bin/env bash
# Times our WSOLA stretch against Debian's rubberband on the same hour of
# 48 kHz stereo speech-like audio, at the ratios 0.8 and 1.25, and prints our
# time divided by theirs (below 1: we are faster). Target: no slower.
#
#   bench/compare_stretch.sh [build folder]     (default: build)
#
# Needs sox, espeak-ng and rubberband (rubberband-cli). The hour is made in a
# scratch folder that is removed afterwards; set KEEP_BENCH_AUDIO=1 to keep it.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$repo/build}"
bench="$build/bench/bench_NoiseAndStretch"

for tool in sox espeak-ng rubberband; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "Build the benchmarks first: $bench is missing" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/wavelot-stretch-bench.XXXXXX")"
if [ "${KEEP_BENCH_AUDIO:-0}" != 1 ]; then
    trap 'rm -rf "$work"' EXIT
fi

echo "Making one hour of 48 kHz stereo speech over pink noise in $work ..."
espeak-ng -w "$work/phrase.wav" -s 150 \
    "Good morning, you are listening to the breakfast show. Our first caller is on the line from the coast, \
and she wants to talk about the new ferry timetable, which has been changed again this week." 2>/dev/null
sox "$work/phrase.wav" -r 48000 -c 2 "$work/phrase48.wav" pad 0 0.6
phrase_seconds="$(soxi -D "$work/phrase48.wav")"
repeats="$(awk -v d="$phrase_seconds" 'BEGIN { print int (3600 / d) + 1 }')"
sox "$work/phrase48.wav" "$work/speech.wav" repeat "$repeats" trim 0 3600
sox -n -r 48000 -c 2 -b 16 "$work/noise.wav" synth 3600 pinknoise vol 0.01
sox -m "$work/speech.wav" "$work/noise.wav" -b 16 "$work/hour.wav"
rm -f "$work/phrase.wav" "$work/phrase48.wav" "$work/speech.wav" "$work/noise.wav"

echo "Timing our WSOLA stretch (reading the file is not timed) ..."
csv="$(WAVELOT_BENCH_AUDIO="$work/hour.wav" "$bench" --benchmark_filter='BM_WsolaStretchHour' \
        --benchmark_format=csv 2>/dev/null)"
ours_for() { # real time in seconds of the run with the given ratio in percent
    echo "$csv" | awk -F, -v arg="BM_WsolaStretchHour/$1/" '
        index ($1, arg) == 2 { t = $3; u = $5; gsub (/"/, "", u)
                               if (u == "ms") t /= 1000; else if (u == "us") t /= 1e6; else if (u == "ns") t /= 1e9
                               print t }'
}

printf '\n%-7s %12s %16s %16s %14s\n' ratio "ours (s)" "rubberband (s)" "its CPU (s)" "ours/theirs"
for percent in 80 125; do
    ratio="$(awk -v p="$percent" 'BEGIN { printf "%.2f", p / 100 }')"
    ours="$(ours_for "$percent")"
    TIMEFORMAT='%R %U %S'
    theirs_times="$( { time rubberband -t "$ratio" "$work/hour.wav" "$work/rubberband.wav" >/dev/null 2>&1; } 2>&1 )"
    rm -f "$work/rubberband.wav"
    read -r theirs user sys <<<"$theirs_times"
    cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
    quotient="$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')"
    printf '%-7s %12.2f %16.2f %16s %14s\n' "$ratio" "$ours" "$theirs" "$cpu" "$quotient"
done
echo
echo "rubberband $(rubberband --version 2>&1 | head -n 1), default engine; its time includes reading and writing the WAV files."
