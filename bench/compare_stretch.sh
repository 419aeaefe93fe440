#!/usr/bin/env bash
# Our WSOLA stretch beside sox's `tempo -s` (its speech setting) at the lengths
# 0.8 and 1.25 (sox's tempo factors 1.25 and 0.8), in one run:
#
# - quality: three espeak-ng voices (en-us, its female variant en-us+f3, and
#   en-us at its lowest pitch, whose cycles are longest) read the same
#   paragraph, resampled to 48 kHz mono; each is stretched by ours,
#   by sox and, for reference, by rubberband (rubberband-cli, default engine),
#   and each result's log-spectral distance from the original is printed as
#   bench/SpectralDistance.h defines it: the short-time spectra every 10 ms of
#   the original against those of the result at the mapped times, in dB, lower
#   is closer; "on time" compares at exactly the mapped times, "aligned" lets
#   each frame of the result move up to 10 ms to its nearest spectrum (what is
#   left is the sound of the joins alone). Target: ours at most sox's.
# - time: one hour of 48 kHz stereo speech over pink noise; our CPU time for
#   the stretch (reading the file is not timed) against sox's CPU time for
#   `sox hour.wav -n tempo -s F` (reading included, nothing written).
#   Target: ours at most 0.3x sox's.
#
#   bench/compare_stretch.sh [build folder]     (default: build)
#
# Needs sox, espeak-ng and rubberband. The audio is made in a scratch folder
# that is removed afterwards; set KEEP_BENCH_AUDIO=1 to keep it.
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

paragraph="Good morning, you are listening to the breakfast show. Our first caller is on the line from the coast, \
and she wants to talk about the new ferry timetable, which has been changed again this week. After that we have \
the weather, the travel news, and a song requested by a listener in the valley."

field() { echo "$1" | tr ' ' '\n' | awk -F= -v k="$2" '$1 == k { print $2 }'; }
tempo_for() { awk -v r="$1" 'BEGIN { printf "%.6f", 1 / r }'; }

echo "Quality: three voices, 48 kHz mono, about 18 s each"
printf '\n%-11s %-6s %10s %10s %10s %12s %12s %12s %10s\n' "voice/pitch" length "ours" "sox" "rubberband" \
    "ours algn" "sox algn" "rubb. algn" "ours CPU s"
for spoken in en-us:50 en-us+f3:50 en-us:0; do
    voice="${spoken%:*}"
    pitch="${spoken#*:}"
    espeak-ng -v "$voice" -p "$pitch" -s 150 -w "$work/raw.wav" "$paragraph" 2>/dev/null
    sox "$work/raw.wav" -r 48000 -b 16 "$work/voice.wav" rate -v
    for ratio in 0.8 1.25; do
        sox "$work/voice.wav" -e floating-point -b 32 "$work/sox.wav" tempo -s "$(tempo_for "$ratio")"
        rubberband -t "$ratio" "$work/voice.wav" "$work/rubberband.wav" >/dev/null 2>&1
        line="$("$bench" --quality "$work/voice.wav" "$ratio" "$work/sox.wav" "$work/rubberband.wav")"
        printf '%-11s %-6s %10.3f %10.3f %10.3f %12.3f %12.3f %12.3f %10.4f\n' "$voice/$pitch" "$ratio" \
            "$(field "$line" ours)" "$(field "$line" other1)" "$(field "$line" other2)" \
            "$(field "$line" ours_aligned)" "$(field "$line" other1_aligned)" "$(field "$line" other2_aligned)" \
            "$(field "$line" ours_cpu_s)"
    done
done
rm -f "$work/raw.wav" "$work/voice.wav" "$work/sox.wav" "$work/rubberband.wav"

echo
echo "Time: making one hour of 48 kHz stereo speech over pink noise in $work ..."
espeak-ng -w "$work/phrase.wav" -s 150 "$paragraph" 2>/dev/null
sox "$work/phrase.wav" -r 48000 -c 2 "$work/phrase48.wav" pad 0 0.6
phrase_seconds="$(soxi -D "$work/phrase48.wav")"
repeats="$(awk -v d="$phrase_seconds" 'BEGIN { print int (3600 / d) + 1 }')"
sox "$work/phrase48.wav" "$work/speech.wav" repeat "$repeats" trim 0 3600
sox -n -r 48000 -c 2 -b 16 "$work/noise.wav" synth 3600 pinknoise vol 0.01
sox -m "$work/speech.wav" "$work/noise.wav" -b 16 "$work/hour.wav"
rm -f "$work/phrase.wav" "$work/phrase48.wav" "$work/speech.wav" "$work/noise.wav"

csv="$(WAVELOT_BENCH_AUDIO="$work/hour.wav" "$bench" --benchmark_filter='BM_WsolaStretchHour' \
        --benchmark_format=csv 2>/dev/null)"
ours_for() { # CPU time in seconds of the run with the given ratio in percent
    echo "$csv" | awk -F, -v arg="BM_WsolaStretchHour/$1/" '
        index ($1, arg) == 2 { t = $4; u = $5; gsub (/"/, "", u)
                               if (u == "ms") t /= 1000; else if (u == "us") t /= 1e6; else if (u == "ns") t /= 1e9
                               print t }'
}

printf '\n%-7s %14s %14s %14s %12s\n' length "ours CPU (s)" "sox CPU (s)" "sox real (s)" "ours/sox"
for percent in 80 125; do
    ratio="$(awk -v p="$percent" 'BEGIN { printf "%.2f", p / 100 }')"
    ours="$(ours_for "$percent")"
    TIMEFORMAT='%R %U %S'
    times="$( { time sox "$work/hour.wav" -n tempo -s "$(tempo_for "$ratio")" >/dev/null 2>&1; } 2>&1 )"
    read -r real user sys <<<"$times"
    cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
    quotient="$(awk -v a="$ours" -v b="$cpu" 'BEGIN { printf "%.3f", a / b }')"
    printf '%-7s %14.2f %14.2f %14.2f %12s\n' "$ratio" "$ours" "$cpu" "$real" "$quotient"
done
echo
echo "$(sox --version 2>&1 | head -n 1); rubberband $(rubberband --version 2>&1 | head -n 1)."
