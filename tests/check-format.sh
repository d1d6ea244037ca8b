#!/bin/sh
# Fails, naming the files, when a C++ file under src/ tests/ tools/ bench/ is not formatted as
# the repository's .clang-format says.
#   usage: check-format.sh <source dir> <clang-format>
set -eu
top=${1:?usage: check-format.sh <source dir> <clang-format>}
tool=${2:-clang-format}
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-format.sh: $tool not found (bash .ci/install-deps installs it)" >&2
    exit 1
fi
cd "$top"
unformatted=$(find src tests tools bench -type f \( -name '*.h' -o -name '*.cpp' \) -print |
    sort | xargs -P 4 -n 40 "$tool" --style=file --dry-run 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*-Wclang-format-violations.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
    echo "Not formatted (run clang-format -i on them):"
    echo "$unformatted"
    exit 1
fi
