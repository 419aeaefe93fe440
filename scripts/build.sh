#!/usr/bin/env bash
# Configures and builds everything (JUCE modules, our library, the programs,
# the tests and the benchmarks) into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ccache-env.sh
build_dir="${WAVELOT_BUILD_DIR:-build}"
# WAVELOT_BENCHMARKS_COMPILE_ONLY=ON (the test command's choice) compiles the
# benchmarks without linking them; the editor's own start builds them whole.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWAVELOT_BENCHMARKS_COMPILE_ONLY="${WAVELOT_BENCHMARKS_COMPILE_ONLY:-OFF}" > /dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
