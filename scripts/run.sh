#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts the editor with any
# arguments given (an audio file to open, say).
set -euo pipefail
# A file named relative to the folder this was started from opens from there.
caller=$PWD
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir="${WAVELOT_BUILD_DIR:-build}"
if [ -x "$build_dir/Wavelot" ]; then
    program=$(cd "$build_dir" && pwd)/Wavelot
    cd "$caller"
    exec "$program" "$@"
fi
echo "Built everything in $build_dir, but the editor program $build_dir/Wavelot is missing." >&2
exit 1
