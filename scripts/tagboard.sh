#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and run Tagboard (not the test tools), builds
# Tagboard and starts it. The first start builds the kit as well, which takes a few minutes.
#   scripts/tagboard.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh run
# The tests share the build folder; they stay configured where GoogleTest is installed (by
# scripts/test.sh), and are left out where it is not.
tests=OFF
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
if installed libgtest-dev && installed libgmock-dev; then tests=ON; fi
cmake --preset default -DPLOTWERK_TESTS="$tests" >/dev/null
cmake --build --preset default --parallel "$(nproc 2>/dev/null || echo 2)" --target Tagboard
exec build/default/apps/labels/Tagboard
