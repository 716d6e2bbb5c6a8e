#!/usr/bin/env bash
# The long runs of the window under abuse (tests/app/AbuseTest.cpp): 200 opens and stops while
# playing and 50 second files opened over a playing one, in the sanitizer build (AddressSanitizer
# with LeakSanitizer, UndefinedBehaviorSanitizer) on Qt's offscreen platform and, where xvfb-run
# is installed, under Xvfb. Prints each run's resident memory and the peak.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVIRELMO_SANITIZE=ON -DVIRELMO_BUILD_BENCH=OFF \
    >/dev/null
cmake --build "$build" -j "$(nproc)" --target AbuseTest virelmo-decode >/dev/null
export VIRELMO_ABUSE_OPEN_STOP_ROUNDS=${VIRELMO_ABUSE_OPEN_STOP_ROUNDS:-200}
export VIRELMO_ABUSE_SECOND_FILE_OPENS=${VIRELMO_ABUSE_SECOND_FILE_OPENS:-50}
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/x11-leaks.supp
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# Runs the suite once (behind the command prefix given, if any), prints its results, memory
# and any sanitizer report, and fails on them.
run() {
    /usr/bin/time -f "peak resident memory: %M KB" "$@" "$build/tests/AbuseTest" >"$log" 2>&1 ||
        true
    grep -E "^\[ *(OK|FAILED|PASSED) *\]|open and stop:|peak resident|Failure|ERROR|SUMMARY" "$log"
    if ! grep -q "^\[  PASSED  \]" "$log" || grep -q "ERROR: " "$log"; then
        status=1
    fi
}
echo "offscreen:"
QT_QPA_PLATFORM=offscreen run
if command -v xvfb-run >/dev/null; then
    echo "Xvfb:"
    QT_QPA_PLATFORM=xcb run xvfb-run -a -s "-screen 0 1024x768x24"
fi
exit $status
