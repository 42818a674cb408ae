#!/usr/bin/env bash
# Runs the benchmarks of a build folder configured with -DNODRELL_BENCH=ON and prints the table.
# Usage: bench/run.sh BUILD_DIR [nodrell_bench options]
#   BENCH_MB    size of the narrow file in MB (default 1000); the other files scale with it
#   BENCH_RUNS  runs per case and per `wc -l`, the best counts (default 3)
#   BENCH_DATA  where the data files live (default bench/data)
#   BENCH_MANYLINES=1  also the case of more lines than 2^31 on a 4.3 GB file, made for the run and removed after it
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build/release}"
shift || true
bin="$build/bench/nodrell_bench"
[ -x "$bin" ] || { echo "no $bin: configure with -DNODRELL_BENCH=ON and build first" >&2; exit 2; }
mb="${BENCH_MB:-1000}"
runs="${BENCH_RUNS:-3}"
data="${BENCH_DATA:-$here/data}"
mkdir -p "$data"
# Files of another size are made again.
if [ "$(cat "$data/.size" 2>/dev/null || true)" != "$mb" ]; then
    rm -f "$data"/*.csv "$data"/*.part
fi
"$bin" --generate "$data" "$mb"
echo "$mb" >"$data/.size"
if [ "${BENCH_MANYLINES:-0}" = 1 ]; then
    trap 'rm -f "$data/manylines.csv" "$data/manylines.csv.part"' EXIT
    "$bin" --generate-manylines "$data"
fi
echo "# $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), BENCH_MB=$mb, best of $runs" >&2
"$bin" --data "$data" --runs "$runs" "$@"
# The window's cases draw on a real display: a private Xvfb, not listening on the network.
if command -v xvfb-run >/dev/null; then
    echo >&2
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb \
        "$bin" --data "$data" --runs "$runs" --screen "$@"
else
    echo "# no xvfb-run: the screen-* cases were not run (scripts/install-deps.sh bench installs it)" >&2
fi
