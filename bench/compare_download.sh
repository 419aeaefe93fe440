#!/usr/bin/env bash
# The speech-model download against Debian's tools in the same run: the
# SHA-256 of a 1 GB file (ours against sha256sum, target at most 1.0x) and a
# 512 MB model's whole transfer from a server on the loopback address (ours,
# which also writes and checks the file, against curl -o, target at most
# 1.5x). Prints both times, ours divided by theirs and the verdict.
#
#   bench/compare_download.sh            (after ./scripts/build.sh)
#
# The 1 GB input goes to $WAVELOT_BENCH_DIR, by default
# ${TMPDIR:-/tmp}/wavelot-bench, never into the repository; it is made once
# and kept for later runs.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WAVELOT_BUILD_DIR:-$repo/build}"
bench="$build/bench/bench_ModelDownloadBench"
data="${WAVELOT_BENCH_DIR:-${TMPDIR:-/tmp}/wavelot-bench}"

for tool in sha256sum curl awk head; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -x "$bench" ] || { echo "build first: $bench not found"; exit 1; }

mkdir -p "$data"
cd "$data"
[ -f hash-1g.bin ] || { echo "making hash-1g.bin"; head -c 1073741824 /dev/urandom > hash-1g.bin; }
[ -f model-512m.bin ] || { echo "making model-512m.bin"; head -c 536870912 hash-1g.bin > model-512m.bin; }

# The server runs until its standard input closes.
exec 3> >(exec "$bench" --serve model-512m.bin > server-port.txt)
for _ in $(seq 100); do [ -s server-port.txt ] && break; sleep 0.05; done
port=$(cat server-port.txt)
[ -n "$port" ] || { echo "the loopback server did not start"; exit 1; }
trap 'exec 3>&-; rm -f server-port.txt curl-out.bin' EXIT

# The best of three wall-clock runs of a command, in seconds.
seconds() {
    local best="" start end t
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    echo "$best"
}

# Our best time of three, in seconds.
ours() {
    "$bench" --benchmark_filter="^BM_$1/" --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null | awk -F, '
        NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } next }
        $col["error_occurred"] == "true" { print "error " $col["error_message"]; exit }
        $1 !~ /_(mean|median|stddev|cv)"?$/ { t = $col["real_time"] / 1000; if (best == "" || t < best) best = t }
        END { if (best != "") printf "%.3f", best }'
}

compare() {
    local task="$1" mine="$2" theirs="$3" target="$4"
    if [[ -z "$mine" || "$mine" == error* ]]; then
        printf '%-44s %s\n' "$task" "${mine:-error}"
        return
    fi
    awk -v task="$task" -v a="$mine" -v b="$theirs" -v t="$target" 'BEGIN {
        r = a / b
        verdict = (r <= t) ? "ok" : sprintf("MISSED by %.0f%%", (r / t - 1) * 100)
        printf "%-44s %8.3f %8.3f %7.2f  <= %-5s %s\n", task, a, b, r, t, verdict }'
}

cat hash-1g.bin > /dev/null   # both read it from the page cache
digest=$(sha256sum model-512m.bin | cut -d' ' -f1)
export WAVELOT_BENCH_HASH_FILE="$data/hash-1g.bin"
export WAVELOT_MODELS_URL="http://127.0.0.1:$port/"
export WAVELOT_BENCH_MODEL="model-512m.bin 536870912 $digest"

printf '%-44s %8s %8s %7s  %-8s %s\n' "task" "ours s" "tool s" "ratio" "target" "verdict"
compare "SHA-256 of 1 GB (vs sha256sum)" "$(ours Sha256OfFile)" "$(seconds sha256sum hash-1g.bin)" 1.0
compare "512 MB model from loopback (vs curl -o)" "$(ours ModelTransfer)" \
        "$(seconds curl -s -f -o curl-out.bin "${WAVELOT_MODELS_URL}model-512m.bin")" 1.5
