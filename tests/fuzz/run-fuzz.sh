#!/usr/bin/env bash
# Builds the decoder's fuzz target with CMake and clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), and runs it from the fixture corpus for the given seconds
# (default 60). Findings land in build-fuzz/findings/; the run fails on any crash or report.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/corpus" "$out/findings"
clangxx=$(command -v clang++ || command -v clang++-14)
# The fuzz build: clang, the fuzzer's coverage and the sanitizers in the decoder (which keeps its
# own -ffp-contract=off), no tests or benchmarks.
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVIRELMO_BUILD_FUZZ=ON -DVIRELMO_BUILD_TESTS=OFF -DVIRELMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc)" --target virelmo-decoder-fuzz >/dev/null
fuzzer="$out/tests/fuzz/virelmo-decoder-fuzz"
# Seeds: the small fixtures (the 30 s benchmark piece would only slow every round down).
for f in tests/fixtures/l*.mp[23] tests/fixtures/ff-*.mp[23] tests/fuzz/regressions/*; do
    [ -e "$f" ] && cp -n "$f" "$out/corpus/"
done
# Regression inputs first: each must pass on its own.
for f in tests/fuzz/regressions/*; do
    [ -e "$f" ] || continue
    if ! "$fuzzer" "$f" >/dev/null 2>&1; then
        echo "regression input $f fails"
        exit 1
    fi
done
nice "$fuzzer" "$out/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -max_len=6000 -artifact_prefix="$out/findings/" -print_final_stats=1 2>"$out/fuzz.log" || {
    tail -40 "$out/fuzz.log"
    exit 1
}
grep -E '^stat::number_of_executed_units|^Done' "$out/fuzz.log" || true
