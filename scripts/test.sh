#!/usr/bin/env bash
# Bootstraps, configures, builds and runs every test.
#   scripts/test.sh          the normal build
#   scripts/test.sh asan     the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-default}"
jobs="$(nproc 2>/dev/null || echo 2)"

scripts/bootstrap.sh
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$jobs"
ctest --preset "$preset" --parallel "$jobs"
