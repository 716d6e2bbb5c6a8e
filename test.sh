#!/usr/bin/env bash
# Installs what is missing, builds Virelmo and runs every test through CTest.
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
# VIRELMO_WARNINGS_AS_ERRORS=ON in the environment makes every compiler warning an error (CI).
set -euo pipefail
cd "$(dirname "$0")"
build_dir=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    build_dir=build-sanitize
    options=(-DCMAKE_BUILD_TYPE=Debug -DVIRELMO_SANITIZE=ON -DVIRELMO_BUILD_BENCH=OFF)
fi
tools/install-deps.sh
options+=(-DVIRELMO_WARNINGS_AS_ERRORS="${VIRELMO_WARNINGS_AS_ERRORS:-OFF}")
cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
leak_suppressions="$PWD/tests/library-leaks.supp"
cd "$build_dir"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$leak_suppressions"
ctest --output-on-failure -j "$(nproc)"
