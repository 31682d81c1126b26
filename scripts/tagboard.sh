#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds Tagboard and starts it.
#   scripts/tagboard.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc 2>/dev/null || echo 2)" --target Tagboard
exec build/default/apps/labels/Tagboard
