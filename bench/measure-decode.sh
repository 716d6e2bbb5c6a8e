#!/usr/bin/env bash
# Whole-process decoding speed: runs `virelmo-decode --raw FILE /dev/null` under /usr/bin/time -v
# and reports the process's CPU time (user + sys) as a multiple of real time, and its peak
# resident memory. Each file is decoded RUNS times (default 3); the best run counts, since other
# work on the machine can only make a run slower.
#
# Usage: bench/measure-decode.sh [--runs N] BUILD_DIR [FILE ...]
#   Without FILEs it measures BUILD_DIR/bench-files/bench-300s.mp3 and .mp2 (make them first with
#   bench/make-bench-files.sh BUILD_DIR).
set -euo pipefail
export LC_ALL=C

runs=3
if [ "${1:-}" = "--runs" ]; then
    runs="$2"
    shift 2
fi
[ $# -ge 1 ] || { echo "usage: bench/measure-decode.sh [--runs N] BUILD_DIR [FILE ...]" >&2; exit 2; }
build="$1"
shift
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=("$build/bench-files/bench-300s.mp3" "$build/bench-files/bench-300s.mp2")
fi
decode="$build/tools/virelmo-decode"
[ -x "$decode" ] || { echo "measure-decode: $decode is not built" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "measure-decode: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
printf '%-40s %10s %10s %10s %12s\n' file audio_s cpu_s x_realtime max_rss_kb
for f in "${files[@]}"; do
    [ -s "$f" ] || { echo "measure-decode: $f is missing" >&2; exit 1; }
    best=""
    rss=0
    audio=0
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -v "$decode" --raw "$f" /dev/null 2>"$log"
        user=$(awk -F': ' '/User time/ {print $2}' "$log")
        sys=$(awk -F': ' '/System time/ {print $2}' "$log")
        kb=$(awk -F': ' '/Maximum resident/ {print $2}' "$log")
        # The tool reports the audio it wrote: "... 300.03 s of audio at 44100 Hz ...".
        audio=$(sed -n 's/.* \([0-9.]*\) s of audio.*/\1/p' "$log")
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
        if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best="$cpu"
        fi
        [ "$kb" -le "$rss" ] || rss="$kb"
    done
    x=$(awk -v a="$audio" -v c="$best" 'BEGIN { printf "%.0f", (c > 0 ? a / c : 0) }')
    printf '%-40s %10s %10s %10s %12s\n' "$(basename "$f")" "$audio" "$best" "$x" "$rss"
done
