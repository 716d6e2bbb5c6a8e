#!/usr/bin/env bash
# Measures the whole player while it plays in real time: CPU time (user + sys) over elapsed time
# of `virelmo --play FILE --audio null --mode N --size 1152x600 --exit-when-done`, per mode, in
# the X display given by DISPLAY (start one with `Xvfb :77 -screen 0 1280x800x24 &` and run with
# DISPLAY=:77). The elapsed time includes the program's start and end. With --server-pid PID (the
# display's X server), the CPU time the server spent meanwhile is reported as well: moving and
# copying what the window shows is work the server does for the player.
#
# Usage: bench/measure-player.sh [--server-pid PID] BUILD_DIR FILE [MODE...]   (modes 0 to 6)
set -euo pipefail
export LC_ALL=C

server_pid=""
if [ "${1:-}" = "--server-pid" ]; then
    server_pid="$2"
    shift 2
fi
[ $# -ge 2 ] || {
    echo "usage: bench/measure-player.sh [--server-pid PID] BUILD_DIR FILE [MODE...]" >&2
    exit 2
}
player="$1/desktop/virelmo"
file="$2"
shift 2
[ -x "$player" ] || { echo "measure-player: $player is not built" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "measure-player: set DISPLAY to an X display" >&2; exit 1; }
[ -z "$server_pid" ] || [ -r "/proc/$server_pid/stat" ] || {
    echo "measure-player: no process $server_pid" >&2
    exit 1
}
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(0 1 2 3 4 5 6)

# CPU time of the X server so far, in clock ticks (user + system).
server_ticks() { [ -z "$server_pid" ] && echo 0 || awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }
ticks_per_second="$(getconf CLK_TCK)"

times="$(mktemp)"
trap 'rm -f "$times"' EXIT
echo "load: $(uptime | sed 's/.*load average: //')"
for mode in "${modes[@]}"; do
    server_before="$(server_ticks)"
    /usr/bin/time -f "%U %S %e" -o "$times" "$player" --play "$file" --audio null \
        --mode "$mode" --size 1152x600 --exit-when-done >/dev/null 2>&1
    server_after="$(server_ticks)"
    read -r user sys elapsed <"$times"
    awk -v m="$mode" -v u="$user" -v s="$sys" -v e="$elapsed" \
        -v x="$((server_after - server_before))" -v t="$ticks_per_second" -v p="$server_pid" \
        'BEGIN {
            printf "mode %s: user %.2f s, sys %.2f s, elapsed %.2f s, %.2f %% of a core", m, u, s, e, 100 * (u + s) / e
            if (p != "") printf "; X server %.2f s, %.2f %%", x / t, 100 * x / t / e
            printf "\n"
        }'
done
