#!/usr/bin/env bash
# Builds the fuzz targets with CMake and clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given seconds (default 60): the decoder
# target from the committed decoder corpus and the fixtures, the seek target (the stream index,
# seeking and decoding on) and the road target (decoding, the view's analysis and every drawing
# mode) from their committed corpora. Findings land in
# build-fuzz/findings/<target>/; the run fails on any crash or report.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=build-fuzz
clangxx=$(command -v clang++ || command -v clang++-14)
# The fuzz build: clang, the fuzzer's coverage and the sanitizers in every library (the decoder
# keeps its own -ffp-contract=off), no tests or benchmarks.
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVIRELMO_BUILD_FUZZ=ON -DVIRELMO_FUZZ_SANITIZE=ON -DVIRELMO_BUILD_TESTS=OFF \
    -DVIRELMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc)" --target virelmo-decoder-fuzz virelmo-seek-fuzz virelmo-road-fuzz >/dev/null
export QT_QPA_PLATFORM=offscreen

# run_target NAME MAX_LEN SEEDS...: the regression inputs of NAME first (each must pass on its
# own), then SECONDS of fuzzing from a working corpus seeded with SEEDS.
run_target() {
    local name=$1 max_len=$2
    shift 2
    local fuzzer="$out/tests/fuzz/virelmo-$name-fuzz"
    local corpus="$out/corpus/$name" findings="$out/findings/$name"
    mkdir -p "$corpus" "$findings"
    for f in "$@"; do
        [ -f "$f" ] && cp -n "$f" "$corpus/"
    done
    for f in "tests/fuzz/regressions/$name"/*; do
        [ -e "$f" ] || continue
        if ! "$fuzzer" "$f" >/dev/null 2>&1; then
            echo "$name: regression input $f fails"
            return 1
        fi
    done
    nice "$fuzzer" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -artifact_prefix="$findings/" -print_final_stats=1 \
        2>"$out/$name-fuzz.log" || {
        tail -40 "$out/$name-fuzz.log"
        return 1
    }
    echo "$name: $(grep -E '^stat::number_of_executed_units' "$out/$name-fuzz.log")"
}

# Seeds: the committed corpora and the small fixtures (the 30 s benchmark piece would only slow
# every round down).
run_target decoder 6000 tests/fuzz/corpus/decoder/* tests/fuzz/regressions/decoder/* \
    tests/fixtures/l*.mp[23] tests/fixtures/ff-*.mp[23]
# The seek target's inputs are eight bytes of settings and a file: a few kilobytes hold enough
# frames for the index to walk and the seeks to prime.
run_target seek 8192 tests/fuzz/corpus/seek/* tests/fuzz/regressions/seek/*
# The road target paints every mode after each frame, so its runs cost in the number of frames: a
# kilobyte holds a few frames, which is what the view's arithmetic needs; the decoder's depth is
# the decoder target's.
run_target road 1024 tests/fuzz/corpus/road/* tests/fuzz/regressions/road/*
