#!/usr/bin/env bash
# Builds the decoder's fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it from the fixture corpus for the given seconds
# (default 60). Findings land in build-fuzz/findings/; the run fails on any crash or report.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/corpus" "$out/findings"
clangxx=$(command -v clang++ || command -v clang++-14)
"$clangxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Idecoder decoder/*.cpp tests/fuzz/DecoderFuzz.cpp -o "$out/decoder-fuzz"
# Seeds: the small fixtures (the 30 s benchmark piece would only slow every round down).
for f in tests/fixtures/l*.mp[23] tests/fixtures/ff-*.mp[23] tests/fuzz/regressions/*; do
    [ -e "$f" ] && cp -n "$f" "$out/corpus/"
done
# Regression inputs first: each must pass on its own.
for f in tests/fuzz/regressions/*; do
    [ -e "$f" ] || continue
    if ! "$out/decoder-fuzz" "$f" >/dev/null 2>&1; then
        echo "regression input $f fails"
        exit 1
    fi
done
nice "$out/decoder-fuzz" "$out/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -max_len=6000 -artifact_prefix="$out/findings/" -print_final_stats=1 2>"$out/fuzz.log" || {
    tail -40 "$out/fuzz.log"
    exit 1
}
grep -E '^stat::number_of_executed_units|^Done' "$out/fuzz.log" || true
