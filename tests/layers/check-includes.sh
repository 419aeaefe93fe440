#!/usr/bin/env bash
# Checks that every source file of a layer includes headers only from the
# layers it may reach.
#
#   check-includes.sh <source root> <layer>=<reach>[,<reach>...] ...
#
# Each rule names a layer folder and the folders its files may include from
# (itself first). An include is checked by the folder it names first, as in
# #include "document/Layout.h"; an include without a folder stays in the
# including file's own folder. Lists every offending line and fails when
# there is one. A rule whose folder does not exist yet is skipped.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/layer-rules.sh"

status=0
checked=0

checkLayer() {
    local layer=$1 reach=",$2," file line lineNumber header folder
    while IFS= read -r -d '' file; do
        checked=$((checked + 1))
        lineNumber=0
        while IFS= read -r line || [ -n "$line" ]; do
            lineNumber=$((lineNumber + 1))
            [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
            header=${BASH_REMATCH[1]}
            [[ $header == */* ]] || continue
            folder=${header%%/*}
            if [[ $reach != *",$folder,"* ]]; then
                echo "${file#"$root"/}:$lineNumber: $layer may not include \"$header\" (it may include $2)"
                status=1
            fi
        done < "$file"
    done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
}

forEachLayer checkLayer

if [ $checked -eq 0 ]; then
    echo "no source files found under $root" >&2
    exit 2
fi
exit $status
