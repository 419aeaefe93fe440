# The part the layer checkers share, sourced by them with their own
# arguments: <source root> <layer>=<folder>[,<folder>...] ...
#
# Sets `root` and `rules`, and fails (status 2) when either is missing.
# forEachLayer <function> then calls <function> <layer> <folders> for each
# rule whose layer folder exists (a rule for a folder not made yet is skipped).

root=${1:?source root}
shift
if [ $# -eq 0 ]; then
    echo "no layer rules given" >&2
    exit 2
fi
rules=("$@")

forEachLayer() {
    local rule layer
    for rule in "${rules[@]}"; do
        layer=${rule%%=*}
        [ -d "$root/$layer" ] || continue
        "$1" "$layer" "${rule#*=}"
    done
}
