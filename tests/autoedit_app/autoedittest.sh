#!/usr/bin/env bash
# Runs "Wavelot --autoedittest call.wav" the way a script would, on a call
# espeak-ng speaks with a planted two-second pause, through the real worker
# beside the editor and Debian's PocketSphinx model, in a scratch home.
#   autoedittest.sh <path of the Wavelot program>
set -u
wavelot=$1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavelot-autoedit-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/share"
export WAVELOT_TEMP_DIR="$scratch/data/Wavelot Temp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$WAVELOT_TEMP_DIR"
unset WAVELOT_AE_SHOT WAVELOT_AE_WORDS WAVELOT_AUTOEDIT_HELPERS

fail() { echo "FAIL: $*"; exit 1; }

cd "$scratch" || fail "no scratch folder"
espeak-ng -v en-us -s 160 -w a.wav "Good morning and welcome to the show, today we talk about the weather" \
    || fail "espeak-ng could not speak"
espeak-ng -v en-us -s 160 -w b.wav "It has been very cold all week and my garden is frozen solid" \
    || fail "espeak-ng could not speak"
sox a.wav -r 44100 -c 2 a2.wav && sox b.wav -r 44100 -c 2 b2.wav && sox -n -r 44100 -c 2 pause.wav trim 0 2 \
    && sox a2.wav pause.wav b2.wav call.wav || fail "sox could not make the call"
pauseStart=$(soxi -D a2.wav)

out=$("$wavelot" --autoedittest call.wav); rc=$?
echo "$out"
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
grep -Eq '^ran on CPU in [0-9]+\.[0-9] s; speakers ' <<<"$out" || fail "no compute device line"
grep -Eq '^transcript: .*weather' <<<"$out" || fail "no transcript with the call's words"
pause=$(grep -E '^Pause ' <<<"$out") || fail "no pause cut"
read -r from to <<<"$(sed -E 's/^Pause +([0-9.]+)- *([0-9.]+).*/\1 \2/' <<<"$pause")"
awk -v f="$from" -v t="$to" -v p="$pauseStart" 'BEGIN { exit !(f < p + 0.6 && t > p + 1.4) }' \
    || fail "the pause cut $from-$to misses the planted pause at $pauseStart"
grep -Eq '^apply: .*length right, undo restores it; clean-up to -23\.[0-9] LUFS$' <<<"$out" || fail "no passing apply line"
grep -qx 'no call.json: nothing to score against' <<<"$out" || fail "no score line"
[ "$(tail -n 1 <<<"$out")" = "0 failure(s)" ] || fail "the closing line is not 0 failure(s)"

out=$(WAVELOT_AE_SHOT="$scratch/review.png" "$wavelot" --autoedittest call.wav); rc=$?
echo "$out"
[ "$rc" -eq 0 ] || fail "exit code $rc with a picture, expected 0"
grep -qx "wrote $scratch/review.png (2800 x 1760)" <<<"$out" || fail "no wrote line"
[ "$(head -c 8 "$scratch/review.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the picture is no PNG"
exit 0
