#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite through CTest (the long `slow` forms excepted).
# Usage: tools/test.sh [BUILD_DIR [extra cmake arguments...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
tools/setup.sh "$build" "$@"
cd "$build"
ctest --output-on-failure -j"$(nproc)" -LE slow
