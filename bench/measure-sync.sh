#!/usr/bin/env bash
# Measures how far the picture is from the sound: plays click tracks (one 5 ms click every
# 500 ms for 10 s, made with sox, encoded with lame) in real time through each sound output and,
# for each click, takes the time between the paint that first draws it and the moment its first
# sample is heard, by the player's own clock of what the output has played (the null and WAV
# outputs pace themselves, so theirs is exact; SDL's is its callback timing plus the device
# latency). Prints p50, p95 and max (ranked by size, given with their sign: negative means the
# picture comes before the sound) per output and rate, then one summary line of the p95s.
#
# The SDL output needs a sound server: one that runs is used; without one, a PulseAudio server
# with a null sink is started for the run in a private runtime folder, where the pulseaudio
# program is installed. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#
# With --picture-delay DELAY the player runs with that delay (milliseconds, or "decoded": each
# frame drawn as it is decoded, the timing before the picture followed the sound).
#
# Usage: bench/measure-sync.sh [--picture-delay DELAY] BUILD_DIR
set -euo pipefail
export LC_ALL=C
delay=0
if [ "${1:-}" = "--picture-delay" ]; then
    delay="$2"
    shift 2
fi
[ $# -eq 1 ] || { echo "usage: bench/measure-sync.sh [--picture-delay DELAY] BUILD_DIR" >&2; exit 2; }
trace_tool="$1/bench/sync-trace"
decode_tool="$1/tools/virelmo-decode"
for tool in "$trace_tool" "$decode_tool"; do
    [ -x "$tool" ] || { echo "measure-sync: $tool is not built" >&2; exit 1; }
done
for program in sox lame python3; do
    command -v "$program" >/dev/null || { echo "measure-sync: $program is needed" >&2; exit 1; }
done

work="$(mktemp -d)"
pulse_pid=""
cleanup() {
    [ -z "$pulse_pid" ] || kill "$pulse_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# rate, name, lame options
tracks=("44100 44k -b 128" "32000 32k -b 96" "22050 22k -b 64" "8000 8k -b 16 -m m")
for track in "${tracks[@]}"; do
    read -r rate name options <<<"$track"
    sox -n -r "$rate" -c 2 -b 16 "$work/click-$name.wav" synth 0.005 square 1000 vol 0.8
    sox "$work/click-$name.wav" "$work/beat-$name.wav" pad 0 0.495
    sox "$work/beat-$name.wav" "$work/track-$name.wav" repeat 19
    # shellcheck disable=SC2086
    lame --quiet -t --cbr $options --resample "$(awk -v r="$rate" 'BEGIN { print r / 1000 }')" \
        "$work/track-$name.wav" "$work/track-$name.mp3"
    # Where each click starts in the decoded sound, which holds the encoder's delay.
    "$decode_tool" "$work/track-$name.mp3" "$work/decoded-$name.wav" >/dev/null
done

sinks=(null wav sdl)
if ! pactl info >/dev/null 2>&1; then
    if command -v pulseaudio >/dev/null; then
        export XDG_RUNTIME_DIR="$work/runtime"
        mkdir -p "$XDG_RUNTIME_DIR"
        chmod 700 "$XDG_RUNTIME_DIR"
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
            -L module-null-sink -L module-native-protocol-unix >"$work/pulse.log" 2>&1 &
        pulse_pid=$!
        for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    fi
fi
pactl info >/dev/null 2>&1 || { echo "measure-sync: no sound server; sdl left out" >&2; sinks=(null wav); }
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-pulseaudio}"

summary="sync p95 ms:"
for sink in "${sinks[@]}"; do
    part=" $sink"
    for track in "${tracks[@]}"; do
        read -r rate name _ <<<"$track"
        output="$sink"
        [ "$sink" != wav ] || output="wav:$work/out-$name.wav"
        "$trace_tool" "$output" "$work/track-$name.mp3" "$work/trace-$sink-$name.txt" "$delay" \
            2>"$work/trace-$sink-$name.log"
        result="$(python3 - "$work/decoded-$name.wav" "$work/trace-$sink-$name.txt" "$rate" <<'PY'
import sys, wave, struct
wav_path, trace_path, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
with wave.open(wav_path) as w:
    frames = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
clicks, last = [], -10**9
for n in range(0, len(samples), 2):
    if abs(samples[n]) > 8000 and n // 2 - last > rate // 4:
        clicks.append(n // 2 / rate)
    if abs(samples[n]) > 8000:
        last = n // 2
frame = (1152 if rate >= 32000 else 576) / rate
paints = [tuple(float(x) for x in line.split()) for line in open(trace_path)]
diffs = []
for c in clicks:
    heard = next((t - (h - c) * 1e6 for t, f, h in paints if h >= c), None)
    drawn = next((t for t, f, h in paints if f + frame > c), None)
    if heard is not None and drawn is not None:
        diffs.append((drawn - heard) / 1000)
if not diffs:
    print("none"); sys.exit()
ranked = sorted(diffs, key=abs)
pick = lambda q: ranked[min(len(ranked) - 1, int(q * len(ranked)))]
print("%d %.1f %.1f %.1f" % (len(diffs), pick(0.5), pick(0.95), ranked[-1]))
PY
)"
        read -r count p50 p95 max <<<"$result"
        echo "$sink ${name}: $count clicks, p50 $p50 ms, p95 $p95 ms, max $max ms"
        part="$part ${name}=$p95"
    done
    summary="$summary$part;"
done
echo "${summary%;}"
