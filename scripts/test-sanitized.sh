#!/usr/bin/env bash
# Builds in Debug with AddressSanitizer and UndefinedBehaviorSanitizer into a
# folder of its own (./build-sanitized) and runs the tests there. Debug keeps
# the framework's assertions on: a test whose output holds a failed assertion
# fails.
#
#   scripts/test-sanitized.sh [--core] [ctest arguments...]
#
# --core builds and runs only the tests of the lower layers (the document
# model and audio files, fx, the platform layer), which CI uses to stay within
# its time. Other arguments go to ctest (say -R Theme).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

core=0
if [ "${1:-}" = "--core" ]; then
    core=1
    shift
fi

bash scripts/install-deps.sh
source scripts/ccache-env.sh
build_dir="${WAVELOT_SANITIZED_BUILD_DIR:-build-sanitized}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DWAVELOT_BUILD_BENCHMARKS=OFF > /dev/null

selection=()
if [ "$core" = 1 ]; then
    cmake --build "$build_dir" --parallel "$(nproc)" --target \
        wavelot_tests_document wavelot_tests_fileio wavelot_tests_fx wavelot_tests_platform
    selection=(-R '^(document|fileio|fx|platform)\.')
else
    cmake --build "$build_dir" --parallel "$(nproc)"
fi

# The X display opened once at start-up stays open for the whole run on
# purpose; every other leak is reported.
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer-leaks.supp:print_suppressions=0"
# An allocation the allocator cannot give returns null (and operator new
# throws std::bad_alloc) as it does without the sanitizer: the product turns
# that into a message, and tests check it does; AddressSanitizer would stop
# the program there instead.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build_dir"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 1200 "${selection[@]}" "$@"
