#!/usr/bin/env bash
# Runs every fuzz target for SECONDS on a scratch copy of its seed corpus, so that runs never grow the
# repository; any crash, leak, sanitizer report or mismatch fails the run and leaves the input in ARTIFACTS.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS] [JOBS_PER_TARGET]
set -euo pipefail
build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [JOBS]}" && pwd)
seconds=${2:-60}
jobs=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nodrell-fuzz.XXXXXX")
artifacts=${ARTIFACTS:-$scratch/artifacts}
mkdir -p "$artifacts"
trap 'rm -rf "$scratch/corpus"' EXIT

failed=()
for seeds in "$here"/corpus/*/; do
    target=$(basename "$seeds")
    bin="$build/fuzz/$target"
    [ -x "$bin" ] || { echo "missing fuzz target: $bin" >&2; exit 2; }
    mkdir -p "$scratch/corpus/$target"
    cp "$seeds"/* "$scratch/corpus/$target/"
    if [ -d "$here/regressions/$target" ]; then
        cp "$here/regressions/$target"/* "$scratch/corpus/$target/"
    fi
    echo "== $target: ${seconds}s"
    args=(-max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/$target-")
    if [ "$jobs" -gt 1 ]; then
        args+=(-jobs="$jobs" -workers="$jobs")
    fi
    if ! (cd "$scratch" && "$bin" "${args[@]}" "$scratch/corpus/$target" > "$scratch/$target.log" 2>&1); then
        tail -n 40 "$scratch/$target.log" >&2
        failed+=("$target")
    else
        grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$scratch/$target.log" | tail -n 1 || true
    fi
done
ran=$(find "$here/corpus" -mindepth 1 -maxdepth 1 -type d | wc -l)
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $artifacts)" >&2
    echo "fuzz: $((ran - ${#failed[@]})) passed, ${#failed[@]} failed"
    exit 1
fi
rm -rf "$scratch"
echo "fuzz: $ran passed, 0 failed"
