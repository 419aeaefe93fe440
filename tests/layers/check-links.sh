#!/usr/bin/env bash
# Checks that every layer a layer is declared on (its BELOW list in
# CMakeLists.txt) is one that some file of the layer includes from, so no
# layer links a library it does not use.
#
#   check-links.sh <source root> <layer>=<below>[,<below>...] ...
#
# A rule whose layer folder, or whose named folder below, does not exist yet
# is skipped. Lists every unused link and fails when there is one.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/layer-rules.sh"

status=0

checkLinks() {
    local layer=$1 name names
    [ -n "$2" ] || return 0
    IFS=',' read -r -a names <<< "$2"
    for name in "${names[@]}"; do
        [ -d "$root/$name" ] || continue
        if ! grep -rqE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$name/" "$root/$layer"; then
            echo "$layer links $name, but none of its files includes a header of $name"
            status=1
        fi
    done
}

forEachLayer checkLinks
exit $status
