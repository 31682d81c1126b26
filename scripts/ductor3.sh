#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds Ductor3 and starts it.
#   scripts/ductor3.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc 2>/dev/null || echo 2)" --target Ductor3
exec build/default/apps/pipes/Ductor3
