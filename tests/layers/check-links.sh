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

root=${1:?source root}
shift
if [ $# -eq 0 ]; then
    echo "no layer rules given" >&2
    exit 2
fi

status=0
for rule in "$@"; do
    layer=${rule%%=*}
    below=${rule#*=}
    [ -d "$root/$layer" ] || continue
    [ -n "$below" ] || continue

    IFS=',' read -r -a names <<< "$below"
    for name in "${names[@]}"; do
        [ -d "$root/$name" ] || continue
        if ! grep -rqE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$name/" "$root/$layer"; then
            echo "$layer links $name, but none of its files includes a header of $name"
            status=1
        fi
    done
done
exit $status
