#!/usr/bin/env bash
# Decoding speed beside other decoders, in one run: Virelmo (virelmo-decode --raw), ffmpeg with
# one thread and mpg123 decode each file to /dev/null, in turn, RUNS times (default 3); for each
# decoder the median whole-process CPU time (user + sys, from /usr/bin/time) is reported. The
# other decoders are timing references only; they are not part of the build or the tests.
#
# Usage: bench/measure-peers.sh [--runs N] [--cpu CPU] BUILD_DIR [FILE ...]
#   Without FILEs it measures BUILD_DIR/bench-files/bench-300s.mp3 and .mp2 (make them first with
#   bench/make-bench-files.sh BUILD_DIR). With --cpu every decoder runs on that one processor
#   (taskset), which takes the scheduler's moves out of the spread on a shared machine.
set -euo pipefail
export LC_ALL=C

usage() {
    echo "usage: bench/measure-peers.sh [--runs N] [--cpu CPU] BUILD_DIR [FILE ...]" >&2
    exit 2
}
runs=3
pin=()
while [ $# -ge 2 ]; do
    case "$1" in
    --runs) runs="$2" ;;
    --cpu) pin=(taskset -c "$2") ;;
    --*) usage ;;
    *) break ;;
    esac
    shift 2
done
[ $# -ge 1 ] && [ "${1#--}" = "$1" ] || usage
build="$1"
shift
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=("$build/bench-files/bench-300s.mp3" "$build/bench-files/bench-300s.mp2")
fi
decode="$build/tools/virelmo-decode"
[ -x "$decode" ] || { echo "measure-peers: $decode is not built" >&2; exit 1; }
[ ${#pin[@]} -eq 0 ] || command -v taskset >/dev/null 2>&1 || { echo "measure-peers: taskset is missing" >&2; exit 1; }
for tool in /usr/bin/time ffmpeg mpg123; do
    command -v "$tool" >/dev/null 2>&1 || { echo "measure-peers: $tool is missing" >&2; exit 1; }
done

# CPU seconds (user + sys) of one run of the command given.
cpu_of() {
    local log
    log="$(mktemp)"
    /usr/bin/time -f '%U %S' -o "$log" ${pin[@]+"${pin[@]}"} "$@" >/dev/null 2>&1 || true
    awk '{ printf "%.3f", $1 + $2 }' "$log"
    rm -f "$log"
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

printf '%-20s %-8s %10s   %s\n' file decoder median_s "runs (s)"
for f in "${files[@]}"; do
    [ -s "$f" ] || { echo "measure-peers: $f is missing" >&2; exit 1; }
    virelmo=()
    ffmpeg_runs=()
    mpg123_runs=()
    for ((i = 0; i < runs; i++)); do
        virelmo+=("$(cpu_of "$decode" --raw "$f" /dev/null)")
        ffmpeg_runs+=("$(cpu_of ffmpeg -v quiet -threads 1 -i "$f" -f s16le -y /dev/null)")
        mpg123_runs+=("$(cpu_of mpg123 -q -s "$f")")
    done
    name="$(basename "$f")"
    printf '%-20s %-8s %10s   %s\n' "$name" virelmo "$(median "${virelmo[@]}")" "${virelmo[*]}"
    printf '%-20s %-8s %10s   %s\n' "$name" ffmpeg "$(median "${ffmpeg_runs[@]}")" "${ffmpeg_runs[*]}"
    printf '%-20s %-8s %10s   %s\n' "$name" mpg123 "$(median "${mpg123_runs[@]}")" "${mpg123_runs[*]}"
done
