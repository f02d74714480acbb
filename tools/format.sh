#!/bin/sh
# Formats C and C++ sources in place with .clang-format: the files given, or every tracked one.
# With --check nothing changes: it lists the files clang-format would change and exits 1 if any.
# Usage: tools/format.sh [--check] [FILE...]
set -eu
check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "$(basename "$0"): clang-format not found (tools/install_packages.sh installs it)" >&2
    exit 2
fi
if [ "$#" -eq 0 ]; then
    cd "$(dirname "$0")/.."
    set -- $(git ls-files '*.c' '*.h' '*.cpp' '*.cu')
fi
if ! $check; then
    exec "$format" --style=file -i "$@"
fi
status=0
for file in "$@"; do
    if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file"
        status=1
    fi
done
exit $status
