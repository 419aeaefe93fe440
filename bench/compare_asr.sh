#!/usr/bin/env bash
# Times the speech-recognition worker against Debian's pocketsphinx_continuous
# on the same ten minutes of espeak-ng speech at 16 kHz, with the same model,
# and prints each one's wall time, real-time factor and peak memory, and the
# time ratio. A second worker run puts a filler back in every chunk, so each
# chunk is decoded twice (reported, no target).
#
#   bench/compare_asr.sh [build dir] [work dir]
#
# Targets: worker time / pocketsphinx_continuous time <= 1.3; worker peak
# memory <= pocketsphinx_continuous's + 64 MB.
set -euo pipefail

build="${1:-build}"
work="${2:-$(mktemp -d "${TMPDIR:-/tmp}/wavelot-asr-XXXXXX")}"
worker="$build/wavelot-asr"
model=/usr/share/pocketsphinx/model/en-us
[ -x "$worker" ] || { echo "build $worker first" >&2; exit 1; }
for tool in pocketsphinx_continuous espeak-ng sox /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

mkdir -p "$work"
file="$work/speech16.wav"
if [ ! -s "$file" ]; then
  echo "Making ten minutes of speech in $file ..."
  text="$work/speech.txt"
  : > "$text"
  for i in $(seq 1 40); do
    cat >> "$text" <<'TEXT'
Good morning and welcome to the show. We will be back after the news.
Please call me tomorrow morning. The president said on Monday that the economy is growing.
Thank you for calling the station. It was a very good year for the company.
She lives in New York City, and she listens to the programme every day.
TEXT
  done
  espeak-ng -v en-us -s 130 -f "$text" -w "$work/spoken.wav"
  sox "$work/spoken.wav" -r 16000 -c 1 -b 16 "$file" trim 0 600
fi
seconds=$(soxi -D "$file")

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
measure() { # label, output file, command...
  local label="$1" out="$2"; shift 2
  local t0 t1
  t0=$(now)
  /usr/bin/time -f '%M %U %S' -o "$work/$label.time" "$@" > "$out" 2> "$work/$label.err"
  t1=$(now)
  read -r kb user system < "$work/$label.time"
  echo "$(calc "$t1 - $t0") $kb $(calc "$user + $system")"
}

echo "pocketsphinx_continuous ..."
read -r ps_s ps_kb ps_cpu < <(measure ps "$work/ps.txt" pocketsphinx_continuous -infile "$file" -time yes -logfn /dev/null \
  -hmm "$model/en-us" -lm "$model/en-us.lm.bin" -dict "$model/cmudict-en-us.dict")
echo "wavelot-asr ..."
read -r our_s our_kb our_cpu < <(measure ours "$work/ours.json" "$worker" --asr "$model" --aligner "$model" --audio "$file")

# Every recognised word back as the second listen, with an "um" after the
# first word past each 20 s mark: at least one filler goes back in every chunk.
grep -o '"text":"[^"]*","start":[0-9.]*' "$work/ours.json" \
  | sed 's/"text":"\([^"]*\)","start":\(.*\)/\2 \1/' \
  | awk 'BEGIN { next_mark = 0 } { print; if ($1 >= next_mark) { printf "%.3f um\n", $1 + 0.01; next_mark += 20 } }' \
  > "$work/second-listen.txt"
echo "wavelot-asr with a filler put back in every chunk ..."
read -r fill_s fill_kb fill_cpu < <(measure fillers "$work/fillers.json" "$worker" --asr "$model" --aligner "$model" --audio "$file" \
  --extra-words "$work/second-listen.txt")

printf '\n%-44s %10s %10s %10s %12s\n' "" "time (s)" "RTF" "CPU (s)" "peak (MB)"
row() { printf '%-44s %10.2f %10.3f %10.2f %12.1f\n' "$1" "$2" "$(calc "$2 / $seconds")" "$3" "$(calc "$4 / 1024")"; }
row "pocketsphinx_continuous" "$ps_s" "$ps_cpu" "$ps_kb"
row "wavelot-asr" "$our_s" "$our_cpu" "$our_kb"
row "wavelot-asr, a filler put back per chunk" "$fill_s" "$fill_cpu" "$fill_kb"
printf '\nwavelot-asr time / pocketsphinx_continuous time: %s (target at most 1.3); CPU time ratio %s\n' \
  "$(calc "$our_s / $ps_s")" "$(calc "$our_cpu / $ps_cpu")"
printf 'peak memory difference: %s MB (target at most 64)\n' "$(calc "($our_kb - $ps_kb) / 1024")"
printf 'words: %s from the worker, %s put back in the filler run\n' \
  "$(grep -o '"text"' "$work/ours.json" | wc -l)" "$(grep -o '"added":true' "$work/fillers.json" | wc -l)"
