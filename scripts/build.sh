#!/usr/bin/env bash
# Configures and builds everything (JUCE modules, our library, the programs,
# the tests and the benchmarks) into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${WAVELOT_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
