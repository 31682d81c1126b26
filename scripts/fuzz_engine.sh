#!/usr/bin/env bash
# Reads what the ductor_import harness's corpus imported, and the export of each, with the real
# EPANET engine: an export the engine refuses while it accepted the file is a fault. Run after
# scripts/fuzz.sh has grown the corpus; needs Node.js and epanet-js (tests/epanet, npm ci).
#   scripts/fuzz_engine.sh          every input of build/fuzz/corpus/ductor_import
#   scripts/fuzz_engine.sh 300      the first 300
set -euo pipefail
cd "$(dirname "$0")/.."

limit="${1:-0}"
corpus=build/fuzz/corpus/ductor_import
harness=build/fuzz/fuzz/ductor_import_fuzzer
[ -x "$harness" ] || { echo "fuzz_engine: build the harness first (scripts/fuzz.sh 0 ductor_import)" >&2; exit 2; }
[ -d tests/epanet/node_modules/epanet-js ] || (cd tests/epanet && npm ci --silent)

pairs=$(mktemp -d)
snapshot=$(mktemp -d)
trap 'rm -rf "$pairs" "$snapshot"' EXIT
# A running campaign renames and removes corpus files: the check reads a copy.
inputs=("$corpus"/*)
[ "$limit" -gt 0 ] && inputs=("${inputs[@]:0:$limit}")
cp -- "${inputs[@]}" "$snapshot"/ 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-default.warning=false;qt.*=false}"
PLOTWERK_EPANET_EXPORTS="$pairs" "$harness" -runs=0 "$snapshot" >/dev/null 2>&1

accepts() { (cd tests/epanet && node check.mjs "$1" >/dev/null 2>&1); }
read=0 accepted=0 failed=0
for original in "$pairs"/*.in.inp; do
  exported="${original%.in.inp}.out.inp"
  read=$((read + 1))
  accepts "$original" || continue
  accepted=$((accepted + 1))
  if ! accepts "$exported"; then
    failed=$((failed + 1))
    mkdir -p build/fuzz/crashes/ductor_import_engine
    cp "$original" "build/fuzz/crashes/ductor_import_engine/$(basename "$original")"
    echo "fuzz_engine: the engine reads $(basename "$original") but refuses its export: $(cd tests/epanet && node check.mjs "$exported" 2>&1 | tail -1)"
  fi
done
echo "fuzz_engine: $read imported networks, $accepted of them read by the engine, $failed of whose exports it refused"
[ "$failed" -eq 0 ]
