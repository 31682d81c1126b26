#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer + UndefinedBehaviorSanitizer) into
# build/fuzz and runs each one. Not part of the test command.
#   scripts/fuzz.sh                      every harness for 60 seconds
#   scripts/fuzz.sh 600 drawing_body     the named harnesses for 600 seconds each
#   RUNS=1000000 scripts/fuzz.sh 0 jpeg  a fixed number of executions instead of a time
#   RUNS=1000000 scripts/fuzz.sh 3600 paste   whichever comes first
# Corpora grow in build/fuzz/corpus/<harness>; crashes land in build/fuzz/crashes/<harness>.
# Every input that broke a reader belongs under tests/data/<harness>/, where the ordinary tests
# replay it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
all=(drawing_body drawing_file layered_body layered_file paste ductor_open ductor_import tagboard_paste
     metafile jpeg icon bitmap map_file record_list epanet)
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=("${all[@]}")
jobs="${JOBS:-2}"

scripts/bootstrap.sh fuzz
cmake --preset fuzz >/dev/null
targets=(fuzz_seeds)
for h in "${harnesses[@]}"; do targets+=("${h}_fuzzer"); done
cmake --build --preset fuzz --parallel "$jobs" --target "${targets[@]}"

out=build/fuzz
export QT_QPA_PLATFORM=offscreen
# The painter warns about every absurd pen width a damaged file asks for; that output only slows
# the run down.
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-default.warning=false;qt.*=false}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}"
rm -rf "$out/seeds"
"$out/fuzz/fuzz_seeds" "$out/seeds"

for h in "${harnesses[@]}"; do
  corpus="$out/corpus/$h"
  crashes="$out/crashes/$h"
  mkdir -p "$corpus" "$crashes"
  # Leak checks after every input that left memory behind would stop the world thousands of
  # times a second (the platform's caches grow); leaks are looked for once over the corpus below.
  limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -max_len=8192 -print_final_stats=1 -detect_leaks=0)
  [ -n "${RUNS:-}" ] && limits+=(-runs="$RUNS")
  [ "$seconds" -gt 0 ] && limits+=(-max_total_time="$seconds")
  seeds=("$out/seeds/$h")
  [ -d "tests/data/$h" ] && seeds+=("tests/data/$h")
  echo "fuzz: $h"
  "$out/fuzz/${h}_fuzzer" "${limits[@]}" -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}"
  echo "fuzz: $h: leak check over the corpus"
  "$out/fuzz/${h}_fuzzer" -runs=0 -rss_limit_mb=2048 "$corpus"
done
