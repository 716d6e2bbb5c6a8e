#!/usr/bin/env bash
# Installs what is missing, builds Virelmo in build/ and plays the bundled sample.
# With a display it opens the player's window and plays samples/demo.mp3 on the sound device.
# Without one (a server, CI) it plays the sample headless into demo.wav, saves the picture as
# demo.png, and prints the decoder's summary line for the same file.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/desktop/virelmo --play samples/demo.mp3
fi
build/desktop/virelmo --play samples/demo.mp3 --audio wav:demo.wav --fast --snapshot demo.png \
    --exit-when-done
build/tools/virelmo-decode samples/demo.mp3 /dev/null
echo "Played samples/demo.mp3 headless: demo.wav (the sound), demo.png (the picture)."
