#!/usr/bin/env bash
# Installs what is missing, builds Virelmo in build/ and runs the main job on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
build/tools/virelmo-decode samples/demo.mp3 demo.wav
