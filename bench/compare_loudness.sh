#!/usr/bin/env bash
# Times our loudness measurement (integrated, range and true peak) against Debian's
# `ffmpeg -af ebur128=peak=true` on the same one-hour 48 kHz stereo file, and prints both
# integrated loudness values side by side.
#
#   bench/compare_loudness.sh [build dir] [work dir]
#
# Targets: our time / ffmpeg's time <= 0.67 (at least 1.5x faster), |difference| <= 0.1 LU.
set -euo pipefail

build="${1:-build}"
work="${2:-$(mktemp -d "${TMPDIR:-/tmp}/wavelot-loudness-XXXXXX")}"
ours="$build/bench/bench_FxLoudnessBench"
[ -x "$ours" ] || { echo "build $ours first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }

mkdir -p "$work"
file="$work/hour.wav"
if [ ! -s "$file" ]; then
  echo "Making one hour of 48 kHz stereo in $file ..."
  # Pink and brown noise that swell and fall over minutes, with a near-silent pause every
  # 47 s: a programme with a real loudness range, gated passages and true peaks between the
  # samples.
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.6:sample_rate=48000:seed=7" \
    -f lavfi -i "anoisesrc=color=brown:amplitude=0.6:sample_rate=48000:seed=11" \
    -filter_complex "[0][1]amerge=inputs=2,volume='if(lt(mod(t,47),4),0.002,0.04+0.5*(0.5+0.5*sin(2*PI*t/113)))':eval=frame,aformat=sample_fmts=s16:channel_layouts=stereo" \
    -t 3600 -c:a pcm_s16le "$file"
fi

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

echo "ffmpeg -af ebur128=peak=true ..."
t0=$(now)
summary=$(ffmpeg -hide_banner -nostats -i "$file" -af ebur128=peak=true -f null - 2>&1 | sed -n '/Summary:/,$p')
t1=$(now)
theirs_s=$(calc "$t1 - $t0")
their_lra=$(echo "$summary" | awk '/LRA:/ {print $2; exit}')
their_tp=$(echo "$summary" | awk '/Peak:/ {print $2; exit}')
# The summary rounds to 0.1 LU; a second, untimed run reads the integrated value to 0.001.
their_i=$(ffmpeg -hide_banner -nostats -i "$file" \
            -af "ebur128=peak=true:metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=-" -f null - 2>/dev/null \
          | awk -F= '/lavfi.r128.I=/ {v=$2} END {print v}')

echo "our measurement ..."
t0=$(now)
line=$("$ours" --measure "$file")
t1=$(now)
ours_total_s=$(calc "$t1 - $t0")
field() { echo "$line" | tr ' ' '\n' | awk -F= -v k="$1" '$1 == k {print $2}'; }
ours_measure_s=$(field measure_s)
ours_load_s=$(field load_s)

printf '\n%-34s %12s %12s\n' "" "ours" "ffmpeg"
printf '%-34s %12.3f %12.3f\n' "integrated loudness (LUFS)" "$(field integrated)" "$their_i"
printf '%-34s %12.3f %12s\n' "loudness range (LU)" "$(field lra)" "$their_lra"
printf '%-34s %12.3f %12s\n' "true peak (dBTP)" "$(field truepeak)" "$their_tp"
printf '%-34s %12.2f %12.2f\n' "time, whole run (s)" "$ours_total_s" "$theirs_s"
printf '%-34s %12.2f\n' "  of which reading the file (s)" "$ours_load_s"
printf '%-34s %12.2f\n' "  of which measuring (s)" "$ours_measure_s"
printf '\nour time / ffmpeg time: %.3f (whole run), %.3f (measurement alone)\n' \
  "$(calc "$ours_total_s / $theirs_s")" "$(calc "$ours_measure_s / $theirs_s")"
printf 'integrated loudness difference: %.3f LU\n' "$(calc "$(field integrated) - ($their_i)")"
