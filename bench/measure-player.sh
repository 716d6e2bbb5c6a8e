#!/usr/bin/env bash
# Measures the whole player while it plays in real time: CPU time (user + sys) over elapsed time
# of `virelmo --play FILE --audio null --mode N --size 1152x600 --exit-when-done`, per mode, in
# the X display given by DISPLAY (start one with `Xvfb :77 -screen 0 1280x800x24 &` and run with
# DISPLAY=:77). The elapsed time includes the program's start and end.
#
# Usage: bench/measure-player.sh BUILD_DIR FILE [MODE...]   (modes default to 0 to 6)
set -euo pipefail
export LC_ALL=C

[ $# -ge 2 ] || { echo "usage: bench/measure-player.sh BUILD_DIR FILE [MODE...]" >&2; exit 2; }
player="$1/app/virelmo"
file="$2"
shift 2
[ -x "$player" ] || { echo "measure-player: $player is not built" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "measure-player: set DISPLAY to an X display" >&2; exit 1; }
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(0 1 2 3 4 5 6)

times="$(mktemp)"
trap 'rm -f "$times"' EXIT
echo "load: $(uptime | sed 's/.*load average: //')"
for mode in "${modes[@]}"; do
    /usr/bin/time -f "%U %S %e" -o "$times" "$player" --play "$file" --audio null \
        --mode "$mode" --size 1152x600 --exit-when-done >/dev/null 2>&1
    read -r user sys elapsed <"$times"
    awk -v m="$mode" -v u="$user" -v s="$sys" -v e="$elapsed" \
        'BEGIN { printf "mode %s: user %.2f s, sys %.2f s, elapsed %.2f s, %.2f %% of a core\n", m, u, s, e, 100 * (u + s) / e }'
done
