#!/usr/bin/env bash
# Makes the long files of the whole-process decoding benchmark inside a build folder (they are too
# large to commit): 300 s of the music-like benchmark piece as
#   bench-300s.mp3   MPEG-1 Layer III, 44.1 kHz, joint stereo, 128 kbit/s (lame)
#   bench-300s.mp2   MPEG-1 Layer II, 44.1 kHz, stereo, 128 kbit/s (twolame)
#
# The source is tests/fixtures/bench-30s.mp3 decoded by the project's own virelmo-decode and played
# ten times in a row (sox), then encoded again. Existing files are kept unless --force is given.
#
# Usage: bench/make-bench-files.sh [--force] BUILD_DIR
#   BUILD_DIR must hold a built tools/virelmo-decode; the files go to BUILD_DIR/bench-files/.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
force=""
build=""
while [ $# -gt 0 ]; do
    case "$1" in
    --force)
        force=1
        shift
        ;;
    -h | --help)
        sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        [ -z "$build" ] || { echo "make-bench-files: one build folder only" >&2; exit 2; }
        build="$1"
        shift
        ;;
    esac
done
[ -n "$build" ] || { echo "usage: bench/make-bench-files.sh [--force] BUILD_DIR" >&2; exit 2; }

decode="$build/tools/virelmo-decode"
[ -x "$decode" ] || { echo "make-bench-files: $decode is not built" >&2; exit 1; }
for tool in lame twolame sox; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "make-bench-files: $tool is missing (apt-get install lame twolame sox)" >&2
        exit 1
    }
done

out="$build/bench-files"
mkdir -p "$out"
if [ -z "$force" ] && [ -s "$out/bench-300s.mp3" ] && [ -s "$out/bench-300s.mp2" ]; then
    echo "make-bench-files: $out already holds the files (--force makes them again)"
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$decode" "$root/tests/fixtures/bench-30s.mp3" "$work/piece-30s.wav" 2>/dev/null
# The decoded piece is a little over 30 s (the encoder's delay and padding); trim it to 30 s so
# the loop has exactly ten copies.
sox -D -V1 "$work/piece-30s.wav" "$work/piece.wav" trim 0 30
sox -D -V1 "$work/piece.wav" "$work/piece-300s.wav" repeat 9
lame --quiet --noreplaygain -t --cbr -b 128 -m j --resample 44.1 "$work/piece-300s.wav" \
    "$out/bench-300s.mp3"
twolame --quiet -b 128 -m s "$work/piece-300s.wav" "$out/bench-300s.mp2"
ls -l "$out"/bench-300s.mp[23]
