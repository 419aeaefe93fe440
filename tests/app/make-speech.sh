#!/usr/bin/env bash
# Makes the self test's and the guide shots' call: espeak-ng sentences
# joined by 0.6 s of digital silence, 44.1 kHz stereo 16-bit, about 20 s.
# The silence is exact zeros (no dither), so the gaps count as gaps for the
# level probes and for Delete Silence; the speech is levelled as broadcast
# speech is, since raw synthetic speech peaks too far above its loudness for
# -16 LUFS under a -1 dBTP ceiling.
#   make-speech.sh <output.wav>
set -euo pipefail
out=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/wavelot-speech-XXXXXX")
trap 'rm -rf "$work"' EXIT

sentences=(
    "Good morning, and welcome to the phone-in."
    "Our first caller is on the line from the north of the city."
    "She wants to talk about the bins on her road."
    "The council collected them late again last week."
    "We will hear from the council after the news at nine."
    "Thanks for calling, and stay with us."
)

sox -n -r 44100 -c 2 -b 16 "$work/gap.wav" trim 0 0.6
parts=()
for i in "${!sentences[@]}"; do
    espeak-ng -s 150 -w "$work/raw$i.wav" "${sentences[$i]}"
    sox -D "$work/raw$i.wav" -r 44100 -c 2 -b 16 "$work/s$i.wav" \
        gain -3 compand 0.002,0.1 -70,-70,-40,-18,-20,-13,0,-10 -4
    [ "$i" -gt 0 ] && parts+=("$work/gap.wav")
    parts+=("$work/s$i.wav")
done
sox -D "${parts[@]}" "$out"
