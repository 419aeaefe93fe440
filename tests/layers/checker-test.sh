#!/usr/bin/env bash
# Runs the include checker on a small generated tree: it must pass a tree
# whose includes go down only and fail one with an include going up.
set -u

checker=${1:?path of check-includes.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/low" "$tree/high"
printf '#pragma once\n#include <vector>\n' > "$tree/low/Low.h"
printf '#include "low/Low.h"\n#include "High.h"\n' > "$tree/high/High.cpp"
printf '#pragma once\n#include "low/Low.h"\n' > "$tree/high/High.h"
rules=("low=low" "high=high,low")

if ! output=$(bash "$checker" "$tree" "${rules[@]}"); then
    echo "a tree that only includes downwards was refused:"
    echo "$output"
    exit 1
fi

printf '  #  include "high/High.h"\n' >> "$tree/low/Low.h"
if output=$(bash "$checker" "$tree" "${rules[@]}"); then
    echo "an include from a layer above was let through"
    exit 1
fi
if [[ $output != *'low/Low.h:3: low may not include "high/High.h"'* ]]; then
    echo "the report does not name the offending line:"
    echo "$output"
    exit 1
fi
echo "ok"
