#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; the
# sources must be formatted as .clang-format says and pass the static checks of .clang-tidy.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

"$ROOT/scripts/install-deps.sh"
find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run -Werror
cmake --preset test
cmake --build --preset test
# The program's sources (src/) against .clang-tidy, one file per core; any finding fails.
run-clang-tidy -p build/test -j "$(nproc)" -quiet "$ROOT/src/" >build/test/clang-tidy.log 2>&1 || {
    grep -E 'error:|warning:' build/test/clang-tidy.log || tail -n 40 build/test/clang-tidy.log
    echo "clang-tidy: findings above (the whole report: build/test/clang-tidy.log)" >&2
    exit 1
}
ctest --preset test -j "$(nproc)"
