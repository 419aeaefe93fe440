#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test. Windows
# that tests open go to a virtual X display; the output ends with CTest's
# summary line, and the exit code is non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
WAVELOT_BENCHMARKS_COMPILE_ONLY=ON bash scripts/build.sh
build_dir="${WAVELOT_BUILD_DIR:-build}"
cd "$build_dir"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
