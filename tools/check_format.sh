#!/bin/sh
# Lists the C and C++ sources that do not follow .clang-format, the files given or every tracked
# one, and exits 1 if there is any. Usage: tools/check_format.sh [FILE...]
exec "$(dirname "$0")/format.sh" --check "$@"
