#!/usr/bin/env bash
# Runs one of the editor's command-line test switches the way a script
# would, in a scratch home of its own, and checks its exit code and output.
#   switches.sh selftest|crashlogtest|crashtest|guideshots <path of the Wavelot program> <path of the helpers' stand-in>
set -u
mode=$1
wavelot=$2
standin=${3:-}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wavelot-switch-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/share"
export WAVELOT_TEMP_DIR="$scratch/data/Wavelot Temp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$WAVELOT_TEMP_DIR"
logs="$XDG_DATA_HOME/Wavelot/Logs"

fail() { echo "FAIL: $*"; exit 1; }

case "$mode" in
selftest)
    [ -x "$standin" ] || fail "no helpers' stand-in given"
    here=$(dirname "$0")
    # Labels are counted and compared in characters ("£" is one).
    export LC_ALL=C.UTF-8
    mapfile -t labels < "$here/selftest-labels.txt"
    [ "${#labels[@]}" -eq 101 ] || fail "${#labels[@]} labels in selftest-labels.txt, expected 101"

    mkdir -p "$scratch/my tests"
    speech="$scratch/my tests/speech.wav"
    bash "$here/make-speech.sh" "$speech" || fail "could not make the speech file"

    # A check line: the label padded to 52 characters, a blank, "OK  " or
    # "FAIL", two blanks and the detail.
    checkLines() { grep -E '^.{52,} (OK  |FAIL)  ' <<<"$1"; }

    # The check lines carry the expected labels, each once and in order; an
    # expected label ending in "(skipped: " only begins its line's label.
    expectLabels() {
        local output=$1; shift
        local expected=("$@") lines i=0 line label pad
        mapfile -t lines < <(checkLines "$output")
        [ "${#lines[@]}" -eq "${#expected[@]}" ] || fail "${#lines[@]} check lines, expected ${#expected[@]}"
        for line in "${lines[@]}"; do
            label=${expected[$i]}
            if [[ "$label" == *"(skipped: " ]]; then
                [[ "$line" == "$label"*") "* ]] || fail "check line $((i + 1)) is '$line', expected '$label…)'"
            else
                pad=$(( 52 - ${#label} )); (( pad < 0 )) && pad=0
                label="$label$(printf '%*s' "$pad" '') "
                [[ "$line" == "$label"'OK    '* || "$line" == "$label"'FAIL  '* ]] \
                    || fail "check line $((i + 1)) is '$line', expected '${expected[$i]}'"
            fi
            i=$((i + 1))
        done
    }

    # Nothing of a finished run stays in the temp audio folder.
    expectCleanTemp() {
        [ -z "$(find "$WAVELOT_TEMP_DIR" -name '*.raw' | head -1)" ] || fail "raw store files left behind $1"
        [ -z "$(find "$WAVELOT_TEMP_DIR" -name 'selftest-tools-*' -o -name 'clean-*' | head -1)" ] \
            || fail "work folders left behind $1"
    }

    # No deep-filter in the helpers folder (nor on PATH): Clean Up Speech is
    # skipped, one line in place of its two.
    export WAVELOT_AUTOEDIT_HELPERS="$scratch/no helpers"
    mkdir -p "$WAVELOT_AUTOEDIT_HELPERS"
    out=$("$wavelot" --selftest "\"$speech\""); rc=$?
    echo "$out"
    [ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
    withoutTool=()
    for label in "${labels[@]}"; do
        case "$label" in
        "Clean Up Speech takes the hiss out of the gaps") withoutTool+=("Clean Up Speech (skipped: ") ;;
        "Clean Up Speech, then Studio voice to -16 LUFS") ;;
        *) withoutTool+=("$label") ;;
        esac
    done
    expectLabels "$out" "${withoutTool[@]}"
    grep -Eq '^Clean Up Speech \(skipped: The noise remover deep-filter is missing: .*\) +OK' <<<"$out" \
        || fail "no skipped clean-up line"
    grep -Eq '^Auto Edit: two swear words together are one bleep +OK +1 bleep\(s\)$' <<<"$out" \
        || fail "no passing bleep line"
    ! checkLines "$out" | grep -q ' FAIL  ' || fail "a check failed"
    [ "$(tail -n 1 <<<"$out")" = "0 failure(s)" ] || fail "the closing line is missing"
    expectCleanTemp "without deep-filter"

    # With our deep-filter stand-in in the helpers folder: Clean Up Speech runs.
    export WAVELOT_AUTOEDIT_HELPERS="$scratch/helpers"
    mkdir -p "$WAVELOT_AUTOEDIT_HELPERS"
    ln -s "$standin" "$WAVELOT_AUTOEDIT_HELPERS/deep-filter"
    out=$("$wavelot" --selftest "$speech"); rc=$?
    echo "$out"
    [ "$rc" -eq 0 ] || fail "exit code $rc with deep-filter, expected 0"
    expectLabels "$out" "${labels[@]}"
    ! checkLines "$out" | grep -q ' FAIL  ' || fail "a check failed with deep-filter"
    [ "$(tail -n 1 <<<"$out")" = "0 failure(s)" ] || fail "the closing line is missing with deep-filter"
    expectCleanTemp "with deep-filter"

    # Ctrl+C given to Trim in the user's keys: the key-map line fails naming
    # that row, and every other check still runs and passes.
    mkdir -p "$XDG_CONFIG_HOME/Wavelot"
    printf '%s\r\n' '<?xml version="1.0" encoding="UTF-8"?>' '<KEYMAPPINGS basedOnDefaults="1">' \
        '  <UNMAPPING commandId="1f8" description="Copy" key="ctrl + C"/>' \
        '  <MAPPING commandId="1fc" description="Trim" key="ctrl + C"/>' '</KEYMAPPINGS>' \
        > "$XDG_CONFIG_HOME/Wavelot/keys.xml"
    out=$("$wavelot" --selftest "$speech"); rc=$?
    echo "$out"
    [ "$rc" -eq 1 ] || fail "exit code $rc with Ctrl+C remapped, expected 1"
    expectLabels "$out" "${labels[@]}"
    grep -Eq '^Default key set: 61 keys +FAIL  .*Ctrl\+C copy; ' <<<"$out" || fail "no failing key map line naming Ctrl+C"
    [ "$(tail -n 1 <<<"$out")" = "1 failure(s)" ] || fail "the closing line does not count the one failure"
    expectCleanTemp "with Ctrl+C remapped"
    rm "$XDG_CONFIG_HOME/Wavelot/keys.xml"

    out=$("$wavelot" --selftest "$scratch/missing.wav"); rc=$?
    echo "$out"
    [ "$rc" -eq 1 ] || fail "exit code $rc for a file that does not open, expected 1"
    grep -Eq '^open missing\.wav +FAIL  ' <<<"$out" || fail "no failing open line"
    ! grep -q 'failure(s)' <<<"$out" || fail "a run that cannot open its file prints no closing line"
    ;;
crashlogtest)
    "$wavelot" --crashlogtest 2>"$scratch/stderr.txt"; rc=$?
    [ "$rc" -eq 3 ] || fail "exit code $rc, expected 3"
    count=$(find "$logs" -name 'Wavelot_*.log' | wc -l)
    [ "$count" -eq 1 ] || fail "$count log files, expected 1"
    log=$(find "$logs" -name 'Wavelot_*.log')
    cat "$log"
    grep -q 'Crash log test: crashing on purpose' "$log" || fail "the log lacks the test's own line"
    grep -q '==================== CRASH ====================' "$log" || fail "the log lacks the crash block"
    grep -q 'SIGSEGV (11)' "$log" || fail "the crash block does not name the signal"
    grep -Eq '^[0-9]+: Wavelot: _Z14crashOnPurposev \+ 0x[0-9a-f]+' "$log" \
        || fail "the backtrace does not name the editor's own functions"
    [ "$(tail -n 1 "$log")" = "===============================================" ] || fail "the crash block is not the log's last text"
    grep -q 'CRASH' "$scratch/stderr.txt" || fail "the crash block did not go to standard error"
    ;;
crashtest)
    wav="$scratch/tone.wav"
    sox -n -r 44100 -c 2 -b 16 "$wav" synth 10 sine 440 vol 0.5 || fail "sox could not make the test file"

    out=$("$wavelot" --crashtest "$wav"); rc=$?
    echo "$out"
    [ "$rc" -eq 3 ] || fail "exit code $rc, expected 3"
    line=$(grep -E '^CRASHTEST len=352800 sample=[-0-9.e]+ recovery=1$' <<<"$out") || fail "no CRASHTEST line"
    sample=$(sed -E 's/.*sample=([^ ]+) .*/\1/' <<<"$line")
    [ -f "$scratch/data/running.lock" ] || fail "no running.lock after the crash"
    [ -f "$scratch/data/recovery.json" ] || fail "no recovery.json after the crash"
    [ ! -e "$XDG_DATA_HOME/Wavelot/recovery.json" ] || fail "the crash test wrote into the user's data folder"
    [ -n "$(find "$WAVELOT_TEMP_DIR" -name '*.raw')" ] || fail "the crash took its store files along"

    out=$("$wavelot" --recovertest 352800 "$sample"); rc=$?
    echo "$out"
    [ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
    [ "$(grep -cE '^.{52} OK  ' <<<"$out")" -eq 6 ] || fail "not six passing checks"
    [ "$(tail -n 1 <<<"$out")" = "0 failure(s)" ] || fail "the closing line is missing"
    [ -f "$scratch/data/running.lock" ] && [ -f "$scratch/data/recovery.json" ] || fail "the recovery test removed the files"

    # A wrong expectation fails the run.
    out=$("$wavelot" --recovertest 352801 "$sample"); rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc for a wrong length, expected 1"
    grep -Eq '^the edited audio is back \(length\) +FAIL  ' <<<"$out" || fail "no failing length line"

    # Nothing left by a crash: the first check fails.
    rm -f "$scratch/data/running.lock" "$scratch/data/recovery.json"
    out=$("$wavelot" --recovertest 352800 "$sample"); rc=$?
    echo "$out"
    [ "$rc" -eq 1 ] || fail "exit code $rc without recovery files, expected 1"
    grep -Eq '^after the crash: lock and recovery file are there +FAIL' <<<"$out" || fail "no failing first check"

    # Not audio.
    echo "not audio" > "$scratch/text.wav"
    out=$("$wavelot" --crashtest "$scratch/text.wav"); rc=$?
    [ "$rc" -eq 1 ] || fail "exit code $rc for a file that is not audio, expected 1"
    grep -qx 'open failed' <<<"$out" || fail "no open failed line"

    # Without a scratch folder neither run touches the user's own files.
    user="$XDG_DATA_HOME/Wavelot"
    mkdir -p "$user/Wavelot Temp"
    echo '{"docs": []}' > "$user/recovery.json"
    echo 'earlier' > "$user/running.lock"
    echo 'audio' > "$user/Wavelot Temp/0123abcd-0123-4123.ch0.raw"
    before=$(cd "$user" && find . -printf '%p %s %T@\n' | sort)
    for run in "--crashtest $wav" "--recovertest 352800 $sample"; do
        out=$(env -u WAVELOT_TEMP_DIR "$wavelot" $run); rc=$?
        echo "$out"
        [ "$rc" -eq 1 ] || fail "exit code $rc for $run without WAVELOT_TEMP_DIR, expected 1"
        grep -qx -- "${run%% *} needs WAVELOT_TEMP_DIR set to a scratch folder" <<<"$out" || fail "no message for $run"
    done
    after=$(cd "$user" && find . -printf '%p %s %T@\n' | sort)
    [ "$before" = "$after" ] || fail "the user's own files were touched"
    ;;
guideshots)
    here=$(dirname "$0")
    speech="$scratch/my calls/speech.wav"
    mkdir -p "$scratch/my calls"
    bash "$here/make-speech.sh" "$speech" || fail "could not make the speech file"
    # No optional helper here: the model panel still shows all three speech
    # models, as a user who installed the helpers meets it.
    export WAVELOT_AUTOEDIT_HELPERS="$scratch/no helpers"
    mkdir -p "$WAVELOT_AUTOEDIT_HELPERS"
    rows=3

    # Width and height from the PNG header (IHDR, bytes 16 to 23, big-endian).
    pngSize() {
        [ "$(od -An -c -j1 -N3 "$1" | tr -d ' ')" = "PNG" ] || { echo "not a PNG"; return; }
        od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d\n", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
    }
    # The red, green and blue of one pixel, as hex.
    pixel() {
        ffmpeg -v error -i "$1" -vf "crop=1:1:$2:$3" -f rawvideo -pix_fmt rgb24 - | od -An -tx1 | tr -d ' \n'
    }

    # A folder that is not there yet, parents included, named relative to
    # the current directory, both paths quoted as a script passes them.
    folder="$scratch/guide/my pictures"
    cd "$scratch"
    # The Save As panel is 480 units wide and 447 high with the MP3 rows
    # (format, rate, channels, encoding, bitrate, stereo mode) and the tags;
    # its picture is twice that plus the 60-pixel title strip.
    expected="edit-view.png 2800 x 1760
graphic-eq.png 1280 x 820
save-as.png 960 x $((2 * 447 + 60))
model-download.png 1120 x $((560 + 68 * rows))"
    for run in first second; do
        out=$("$wavelot" --guideshots "\"my calls/speech.wav\"" "\"guide/my pictures\""); rc=$?
        echo "$out"
        [ "$rc" -eq 0 ] || fail "$run run: exit code $rc, expected 0"
        [ "$(grep -c '^wrote ' <<<"$out")" -eq 4 ] || fail "$run run: not four wrote lines"
        printed=$(sed -nE "s|^wrote $folder/([a-z-]+\.png) \(([0-9]+ x [0-9]+)\)\$|\1 \2|p" <<<"$out")
        [ "$printed" = "$expected" ] || fail "$run run: printed $printed"
        while read -r name size; do
            [ "$(pngSize "$folder/$name")" = "$size" ] || fail "$run run: $name is $(pngSize "$folder/$name"), expected $size"
        done <<<"$expected"
        # The second run finds stale files under the same names and replaces them.
        [ "$run" = second ] || for name in edit-view graphic-eq save-as model-download; do
            echo "an old picture" > "$folder/$name.png"
        done
    done
    cd - >/dev/null

    # The light theme a new user starts in: the title strip is the window
    # colour divided by 1.15, the Edit View's menu bar light.
    for name in graphic-eq save-as model-download; do
        [ "$(pixel "$folder/$name.png" 4 4)" = "d3d3d3" ] || fail "$name.png: title strip $(pixel "$folder/$name.png" 4 4)"
    done
    [ "$(pixel "$folder/edit-view.png" 4 4)" = "f3f3f3" ] || fail "edit-view.png: menu bar $(pixel "$folder/edit-view.png" 4 4)"

    # An audio file that does not open: no picture.
    out=$("$wavelot" --guideshots "$scratch/missing.wav" "$scratch/none"); rc=$?
    echo "$out"
    [ "$rc" -eq 1 ] || fail "exit code $rc for a missing audio file, expected 1"
    [ "$out" = "can't open $scratch/missing.wav" ] || fail "no can't open line"
    [ -z "$(find "$scratch/none" -name '*.png' 2>/dev/null)" ] || fail "pictures written without an audio file"

    # A folder below a regular file cannot be made, even by root: every
    # picture fails, each is reported and the run says so.
    echo "a file" > "$scratch/afile"
    out=$("$wavelot" --guideshots "$speech" "$scratch/afile/out"); rc=$?
    echo "$out"
    [ "$rc" -eq 1 ] || fail "exit code $rc when no picture could be written, expected 1"
    for name in edit-view graphic-eq save-as model-download; do
        grep -qx "couldn't write $scratch/afile/out/$name.png" <<<"$out" || fail "no couldn't write line for $name.png"
    done
    ! grep -q '^wrote ' <<<"$out" || fail "a picture that was not written was reported as written"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "passed"
