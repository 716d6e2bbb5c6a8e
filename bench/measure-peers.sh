#!/usr/bin/env bash
# Whole-process decoding speed, Virelmo beside other decoders in one run: Virelmo
# (virelmo-decode --raw), ffmpeg with one thread and mpg123 decode each file to /dev/null, in
# turn, RUNS times (default 3). For each decoder it reports the median CPU time (user + sys, from
# /usr/bin/time), the audio's length over that time (x real time) and the largest resident set.
# The other decoders are timing references only; they are not part of the build or the tests.
#
# Usage: bench/measure-peers.sh [--runs N] [--cpu CPU] [--virelmo-only] BUILD_DIR [FILE ...]
#   Without FILEs it measures BUILD_DIR/bench-files/bench-300s.mp3 and .mp2 (make them first with
#   bench/make-bench-files.sh BUILD_DIR). With --cpu every decoder runs on that one processor
#   (taskset), which takes the scheduler's moves out of the spread on a shared machine.
#   --virelmo-only leaves the peers out (they need not be installed then).
set -euo pipefail
export LC_ALL=C

usage() {
    echo "usage: bench/measure-peers.sh [--runs N] [--cpu CPU] [--virelmo-only] BUILD_DIR [FILE ...]" >&2
    exit 2
}
runs=3
pin=()
peers=1
while [ $# -ge 1 ]; do
    case "$1" in
    --runs) [ $# -ge 2 ] || usage; runs="$2"; shift ;;
    --cpu) [ $# -ge 2 ] || usage; pin=(taskset -c "$2"); shift ;;
    --virelmo-only) peers=0 ;;
    --*) usage ;;
    *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || usage
build="$1"
shift
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=("$build/bench-files/bench-300s.mp3" "$build/bench-files/bench-300s.mp2")
fi
decode="$build/tools/virelmo-decode"
[ -x "$decode" ] || { echo "measure-peers: $decode is not built" >&2; exit 1; }
[ ${#pin[@]} -eq 0 ] || command -v taskset >/dev/null 2>&1 || { echo "measure-peers: taskset is missing" >&2; exit 1; }
tools=(/usr/bin/time)
[ "$peers" -eq 0 ] || tools+=(ffmpeg mpg123)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "measure-peers: $tool is missing" >&2; exit 1; }
done

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# One run of the command given: prints "CPU_SECONDS MAX_RSS_KB".
run_of() {
    /usr/bin/time -f '%U %S %M' -o "$log" ${pin[@]+"${pin[@]}"} "$@" >/dev/null 2>&1 || true
    awk '{ printf "%.3f %d", $1 + $2, $3 }' "$log"
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# The audio's length in seconds, from the summary line virelmo-decode prints
# ("... 300.03 s of audio at 44100 Hz ...").
audio_seconds() {
    "$decode" --raw "$1" /dev/null 2>&1 | sed -n 's/.* \([0-9.]*\) s of audio.*/\1/p'
}

printf '%-20s %-8s %10s %10s %12s   %s\n' file decoder median_s x_realtime max_rss_kb "runs (s)"
for f in "${files[@]}"; do
    [ -s "$f" ] || { echo "measure-peers: $f is missing" >&2; exit 1; }
    audio="$(audio_seconds "$f")"
    declare -A cpu=() rss=()
    decoders=(virelmo)
    [ "$peers" -eq 0 ] || decoders+=(ffmpeg mpg123)
    for ((i = 0; i < runs; i++)); do
        for d in "${decoders[@]}"; do
            case "$d" in
            virelmo) result="$(run_of "$decode" --raw "$f" /dev/null)" ;;
            ffmpeg) result="$(run_of ffmpeg -v quiet -threads 1 -i "$f" -f s16le -y /dev/null)" ;;
            mpg123) result="$(run_of mpg123 -q -s "$f")" ;;
            esac
            cpu[$d]="${cpu[$d]:-} ${result% *}"
            kb="${result#* }"
            [ "${rss[$d]:-0}" -ge "$kb" ] || rss[$d]="$kb"
        done
    done
    name="$(basename "$f")"
    for d in "${decoders[@]}"; do
        # shellcheck disable=SC2086
        m="$(median ${cpu[$d]})"
        x="$(awk -v a="$audio" -v c="$m" 'BEGIN { printf "%.0f", (c > 0 ? a / c : 0) }')"
        printf '%-20s %-8s %10s %10s %12s  %s\n' "$name" "$d" "$m" "$x" "${rss[$d]}" "${cpu[$d]}"
    done
    unset cpu rss
done
