#!/usr/bin/env bash
# Fails on any clang-format drift in the tracked C++ files, on any clang-tidy finding in src/ and on any pyflakes
# finding in the tracked Python (the end-to-end scripts and whatever bench/ and fuzz/ hold).
# Usage: scripts/lint.sh [JOBS]   (`make format` fixes the drift; the tidy findings are fixed by hand)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-4}
status=0

# Format: one line per file that differs.
drift=()
while IFS= read -r file; do
    clang-format --dry-run --Werror "$file" > /dev/null 2>&1 || drift+=("$file")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#drift[@]} -gt 0 ]; then
    printf 'clang-format: %s differs from .clang-format\n' "${drift[@]}"
    echo "clang-format: run 'make format' and commit the result"
    status=1
fi

# Python: unused imports and names, undefined names, shadowed definitions.
python=()
while IFS= read -r file; do python+=("$file"); done < <(git ls-files '*.py')
if [ ${#python[@]} -gt 0 ] && ! pyflakes3 "${python[@]}"; then
    echo "pyflakes: fix the findings above"
    status=1
fi

# Tidy: the compile commands of a configure-only tree (no build needed, no sanitizer flags).
mkdir -p build/lint
cmake -S . -B build/lint -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > build/lint/configure.log 2>&1 \
    || { cat build/lint/configure.log; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
git ls-files 'src/*.cpp' | xargs -P "$jobs" -n 1 clang-tidy -p build/lint --quiet --use-color=false > "$out" 2>&1 \
    || true
# Each finding once, with its place and check, however many files included the header it is in.
findings=$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' "$out" | sed "s|^$(pwd)/||" | sort -u || true)
if [ -n "$findings" ]; then
    echo "$findings"
    echo "clang-tidy: $(echo "$findings" | wc -l) finding(s); details: clang-tidy -p build/lint FILE"
    status=1
elif grep -q 'Error while processing' "$out"; then
    grep -v 'warnings generated' "$out"
    status=1
fi
[ $status -eq 0 ] && echo "lint: clang-format, clang-tidy and pyflakes clean"
exit $status
