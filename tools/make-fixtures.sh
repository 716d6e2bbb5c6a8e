#!/usr/bin/env bash
# Makes the test fixtures in tests/fixtures/ and the demo piece samples/demo.mp3.
#
# Every file is encoded from a signal synthesised here with sox: Layer III with lame, Layer II with
# twolame. Most fixtures are pure sines, one per channel, so a test can rebuild the source
# analytically (peak * sin(2 pi f n / rate), n = 0 at the first sample) and compare decoded PCM with
# it. The parameters below are mirrored in tests/support/FixtureSignals.h; change both together.
#
# Usage: tools/make-fixtures.sh [--sources DIR]
#        tools/make-fixtures.sh --source NAME OUT
#   --sources DIR   also keep the synthesised source WAV files in DIR (they are not committed).
#   --source NAME OUT  only synthesise the source of fixture NAME (l3-44k-joint-attacks-128,
#                   l3-8k-mono-sweep-32, l3-8k-joint-sweep-48 or bench-30s) into the WAV file
#                   OUT, for tests that compare with it; no fixture is written.
#
# Reproducibility: sox runs with -D (no dither) and -R (repeatable random numbers), lame with
# --noreplaygain and -t (no Xing/LAME information frame, so every frame in the file is audio),
# constant bitrate, and --resample set to the source rate so lame never resamples. With the same
# tool versions (see tests/fixtures/README.md) the script writes the same bytes on every run.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fixtures="$root/tests/fixtures"
samples="$root/samples"
keep_sources=""
only_source=""
only_out=""

while [ $# -gt 0 ]; do
    case "$1" in
    --source)
        [ $# -ge 3 ] || { echo "make-fixtures: --source needs a name and a file" >&2; exit 2; }
        only_source="$2"
        only_out="$3"
        shift 3
        ;;
    --sources)
        [ $# -ge 2 ] || { echo "make-fixtures: --sources needs a folder" >&2; exit 2; }
        keep_sources="$2"
        shift 2
        ;;
    -h | --help)
        sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "make-fixtures: unknown argument '$1' (try --help)" >&2
        exit 2
        ;;
    esac
done

# --- Tools -----------------------------------------------------------------------------------
missing=()
for tool in lame twolame sox; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -n "$keep_sources" ]; then
    mkdir -p "$keep_sources"
    src="$(cd "$keep_sources" && pwd)"
else
    src="$work/sources"
    mkdir -p "$src"
fi
mkdir -p "$fixtures" "$samples"

SOX=(sox -D -R -V1)
LAME=(lame --quiet --noreplaygain -t --cbr)

# Runs an encoder quietly; prints its messages only when it fails.
run_quiet()
{
    if ! "$@" >"$work/tool.log" 2>&1; then
        cat "$work/tool.log" >&2
        echo "make-fixtures: failed: $*" >&2
        exit 1
    fi
}

# tone_wav OUT RATE CHANNELS SECONDS F1 A1 [F2 A2]: sines starting at phase 0, peak A as a fraction
# of full scale; channel 1 gets F1/A1, channel 2 F2/A2.
tone_wav()
{
    local out="$1" rate="$2" channels="$3" seconds="$4"
    if [ "$channels" -eq 1 ]; then
        "${SOX[@]}" -n -r "$rate" -c 1 -b 16 "$out" synth "$seconds" sine "$5" remix "1v$6"
    else
        "${SOX[@]}" -n -r "$rate" -c 2 -b 16 "$out" synth "$seconds" sine "$5" sine "$7" \
            remix "1v$6" "2v$8"
    fi
}

# attack_wav OUT: 2 s at 44.1 kHz stereo with sharp onsets from silence. Left: a 1 kHz sine of peak
# 0.5 switched on and off by a 4 Hz square (125 ms on, 125 ms off). Right: white noise bursts of
# peak about 0.55 (gain 0.4), 10 % of each 1/3 s period.
attack_wav()
{
    "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$1" synth 2 sine 1000 whitenoise \
        synth 2 square amod 4 0 0 50 square amod 3 0 0 10 remix 1v0.5 2v0.4
}

# sweep_wav OUT CHANNELS: 2 s at 8 kHz of gated sweeps, so that lame codes most granules as short
# blocks and the sound reaches every band up to the top ones. Channel 1: a sine sweeping from 100
# to 3900 Hz, peak 0.5, switched on and off by a 6 Hz square (30 % on). Channel 2: a sine sweeping
# down from 3900 to 100 Hz, peak 0.4, switched by a 4 Hz square (50 % on).
sweep_wav()
{
    if [ "$2" -eq 1 ]; then
        "${SOX[@]}" -n -r 8000 -c 1 -b 16 "$1" synth 2 sine 100-3900 \
            synth 2 square amod 6 0 0 30 remix 1v0.5
    else
        "${SOX[@]}" -n -r 8000 -c 2 -b 16 "$1" synth 2 sine 100-3900 sine 3900-100 \
            synth 2 square amod 6 0 0 30 square amod 4 0 0 50 remix 1v0.5 2v0.4
    fi
}

# bands_wav OUT: 3 s at 44.1 kHz stereo in four 0.75 s sections, each a different mix per channel
# of steady sines and band-limited noise (white noise through a sinc band-pass), so that the
# energy moves between low, middle and high frequencies over time and differs between channels:
#   section  left                                   right
#   1        440 Hz @ 0.3, noise 2-4 kHz @ 0.3        1 kHz @ 0.2, noise 500 Hz-1 kHz @ 0.3
#   2        noise 6-10 kHz @ 0.3                     3 kHz @ 0.3, 200 Hz @ 0.2
#   3        150 Hz @ 0.3, 5 kHz @ 0.1                noise 1-3 kHz @ 0.4
#   4        700 Hz @ 0.3, noise 0-8 kHz @ 0.05       7 kHz @ 0.1, noise 0-8 kHz @ 0.05
# (sines by peak, noise by the gain applied to full-scale white noise before the filter).
bands_wav()
{
    local out="$1" b="$work/bands" d=0.75
    mkdir -p "$b"
    sine() { "${SOX[@]}" -n -r 44100 -c 1 -b 16 "$1" synth "$d" sine "$2" vol "$3"; }
    noise() { "${SOX[@]}" -n -r 44100 -c 1 -b 16 "$1" synth "$d" whitenoise vol "$3" sinc "$2"; }
    mix() { "${SOX[@]}" -m -v 1 "$2" -v 1 "$3" "$1"; }
    sine "$b/a.wav" 440 0.3 && noise "$b/b.wav" 2000-4000 0.3 && mix "$b/l1.wav" "$b/a.wav" "$b/b.wav"
    sine "$b/a.wav" 1000 0.2 && noise "$b/b.wav" 500-1000 0.3 && mix "$b/r1.wav" "$b/a.wav" "$b/b.wav"
    noise "$b/l2.wav" 6000-10000 0.3
    sine "$b/a.wav" 3000 0.3 && sine "$b/b.wav" 200 0.2 && mix "$b/r2.wav" "$b/a.wav" "$b/b.wav"
    sine "$b/a.wav" 150 0.3 && sine "$b/b.wav" 5000 0.1 && mix "$b/l3.wav" "$b/a.wav" "$b/b.wav"
    noise "$b/r3.wav" 1000-3000 0.4
    sine "$b/a.wav" 700 0.3 && noise "$b/b.wav" -8000 0.05 && mix "$b/l4.wav" "$b/a.wav" "$b/b.wav"
    sine "$b/a.wav" 7000 0.1 && noise "$b/b.wav" -8000 0.05 && mix "$b/r4.wav" "$b/a.wav" "$b/b.wav"
    local i
    for ((i = 1; i <= 4; i++)); do
        "${SOX[@]}" -M "$b/l$i.wav" "$b/r$i.wav" "$b/s$i.wav"
    done
    "${SOX[@]}" "$b/s1.wav" "$b/s2.wav" "$b/s3.wav" "$b/s4.wav" "$out"
    rm -rf "$b"
}

# Frequency in Hz of a MIDI note number.
hz()
{
    awk -v n="$1" 'BEGIN { printf "%.3f", 440 * 2 ^ ((n - 69) / 12) }'
}

# piece_wav OUT SECONDS: a music-like piece at 44.1 kHz stereo, 120 beats per minute, one chord per
# 2 s bar (C, Am, F, G), plucked on beats 1 and 3 and spread across the channels; a triangle-wave
# melody in eighth notes, a little left of centre; kick, snare and hi-hat made of a falling sine
# and noise bursts. SECONDS must be a multiple of 2.
piece_wav()
{
    local out="$1" seconds="$2" bars=$(($2 / 2)) p="$work/piece"
    mkdir -p "$p"
    local chords=("48 52 55 60" "45 48 52 57" "41 45 48 53" "43 47 50 55")
    local melody=(
        64 67 69 67 64 62 60 62 64 64 67 64 60 57 60 0
        57 60 62 65 64 62 60 0 62 67 71 69 67 65 62 0
        72 69 67 64 67 69 72 74 69 67 64 60 64 67 69 0
        65 69 72 69 65 64 62 60 67 71 74 71 67 65 62 67)
    local bar note i n files=()
    # Chords: four plucked strings per strike, two strikes per bar.
    for ((i = 0; i < 4; i++)); do
        read -r -a note <<<"${chords[$i]}"
        "${SOX[@]}" -r 44100 -c 4 -n -c 2 -b 16 "$p/chord$i.wav" synth 1 \
            pluck "$(hz "${note[0]}")" pluck "$(hz "${note[1]}")" \
            pluck "$(hz "${note[2]}")" pluck "$(hz "${note[3]}")" \
            remix 1v0.30,2v0.22,3v0.15,4v0.10 1v0.12,2v0.18,3v0.24,4v0.28
    done
    for ((bar = 0; bar < bars; bar++)); do
        files+=("$p/chord$((bar % 4)).wav" "$p/chord$((bar % 4)).wav")
    done
    "${SOX[@]}" "${files[@]}" "$p/chords.wav"
    # Melody: eighth notes with a quick decay; 0 is a rest.
    files=()
    for ((i = 0; i < bars * 8; i++)); do
        n="${melody[$((i % ${#melody[@]}))]}"
        if [ ! -f "$p/note$n.wav" ]; then
            if [ "$n" -eq 0 ]; then
                "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$p/note0.wav" trim 0 0.25
            else
                "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$p/note$n.wav" synth 0.25 triangle "$(hz "$n")" \
                    fade t 0.005 0.25 0.12 remix 1v0.22 1v0.14
            fi
        fi
        files+=("$p/note$n.wav")
    done
    "${SOX[@]}" "${files[@]}" "$p/melody.wav"
    # Drums: one bar of eighth-note slots (kick, hat, snare, hat, kick, kick, snare, hat), repeated.
    "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$p/kick.wav" synth 0.25 sine 150-40 \
        fade t 0 0.25 0.2 vol 0.7
    "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$p/snare.wav" synth 0.25 whitenoise \
        fade t 0 0.25 0.2 vol 0.35
    "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$p/hat.wav" synth 0.05 whitenoise highpass 6000 \
        fade t 0 0.05 0.045 vol 0.25 pad 0 0.2
    "${SOX[@]}" -m -v 1 "$p/kick.wav" -v 1 "$p/hat.wav" "$p/kh.wav"
    "${SOX[@]}" -m -v 1 "$p/snare.wav" -v 1 "$p/hat.wav" "$p/sh.wav"
    "${SOX[@]}" "$p/kh.wav" "$p/hat.wav" "$p/sh.wav" "$p/hat.wav" "$p/kh.wav" "$p/kick.wav" \
        "$p/sh.wav" "$p/hat.wav" "$p/drumbar.wav"
    "${SOX[@]}" "$p/drumbar.wav" "$p/drums.wav" repeat $((bars - 1))
    "${SOX[@]}" -m -v 1 "$p/chords.wav" -v 1 "$p/melody.wav" -v 1 "$p/drums.wav" "$out" \
        trim 0 "$seconds" gain -n -1
    rm -rf "$p"
}

if [ -n "$only_source" ]; then
    case "$only_source" in
    l3-44k-joint-attacks-128) attack_wav "$only_out" ;;
    l3-8k-mono-sweep-32) sweep_wav "$only_out" 1 ;;
    l3-8k-joint-sweep-48) sweep_wav "$only_out" 2 ;;
    bench-30s) piece_wav "$only_out" 30 ;;
    *)
        echo "make-fixtures: no source named '$only_source'" >&2
        exit 2
        ;;
    esac
    exit 0
fi

# --- Pure-tone fixtures ------------------------------------------------------------------------
# file | rate | channels | f1 | a1 | f2 | a2 | seconds | encoder | encoder options
# Layer III: lame "${LAME[@]}" plus the options and --resample <rate in kHz>.
# Layer II: twolame --quiet plus the options (psychoacoustic model 3 unless -P is given).
tones=(
    "l3-44k-stereo-128.mp3|44100|2|440|0.5|1000|0.25|2|lame|-b 128 -m s"
    "l3-44k-mono-64.mp3|44100|1|660|0.5|0|0|2|lame|-b 64 -m m"
    "l3-32k-joint-96.mp3|32000|2|500|0.4|1200|0.3|2|lame|-b 96 -m j"
    "l3-48k-stereo-128.mp3|48000|2|750|0.5|1500|0.2|2|lame|-b 128 -m s"
    "l3-22k-joint-64.mp3|22050|2|440|0.5|1100|0.25|2|lame|-b 64 -m j"
    "l3-24k-stereo-64.mp3|24000|2|600|0.5|900|0.3|2|lame|-b 64 -m s"
    "l3-16k-mono-32.mp3|16000|1|500|0.5|0|0|2|lame|-b 32 -m m"
    "l3-8k-mono-16.mp3|8000|1|500|0.5|0|0|2|lame|-b 16 -m m"
    "l3-11k-stereo-32.mp3|11025|2|440|0.5|1000|0.25|2|lame|-b 32 -m s"
    "l3-12k-joint-32.mp3|12000|2|600|0.5|900|0.3|2|lame|-b 32 -m j"
    "l2-44k-stereo-128.mp2|44100|2|440|0.5|1000|0.25|2|twolame|-b 128 -m s"
    "l2-44k-stereo-crc-128.mp2|44100|2|440|0.5|1000|0.25|2|twolame|-b 128 -m s -p"
    "l2-44k-joint-128.mp2|44100|2|440|0.5|1000|0.25|2|twolame|-b 128 -m j -P 2"
    "l2-44k-dual-192.mp2|44100|2|440|0.5|1000|0.25|2|twolame|-b 192 -m d"
    "l2-44k-mono-96.mp2|44100|1|660|0.5|0|0|2|twolame|-b 96 -m m"
    "l2-48k-stereo-192.mp2|48000|2|750|0.5|1500|0.2|2|twolame|-b 192 -m s"
    "l2-48k-mono-crc-48.mp2|48000|1|750|0.5|0|0|2|twolame|-b 48 -m m -p"
    "l2-32k-stereo-64.mp2|32000|2|500|0.4|1200|0.3|2|twolame|-b 64 -m s"
    "l2-22k-stereo-64.mp2|22050|2|440|0.5|1100|0.25|2|twolame|-b 64 -m s"
    "l2-24k-joint-crc-64.mp2|24000|2|600|0.5|900|0.3|2|twolame|-b 64 -m j -P 2 -p"
    "l2-16k-mono-32.mp2|16000|1|500|0.5|0|0|2|twolame|-b 32 -m m"
)

for line in "${tones[@]}"; do
    IFS='|' read -r file rate channels f1 a1 f2 a2 seconds encoder options <<<"$line"
    wav="$src/${file%.*}.wav"
    tone_wav "$wav" "$rate" "$channels" "$seconds" "$f1" "$a1" "$f2" "$a2"
    read -r -a opts <<<"$options"
    if [ "$encoder" = lame ]; then
        khz="$(awk -v r="$rate" 'BEGIN { print r / 1000 }')"
        run_quiet "${LAME[@]}" "${opts[@]}" --resample "$khz" "$wav" "$fixtures/$file"
    else
        run_quiet twolame --quiet "${opts[@]}" "$wav" "$fixtures/$file"
    fi
done

# --- Free format (bitrate index 0) -----------------------------------------------------------
# The encoders' free-format mode writes bitrate index 0 in every header; the frame length is only
# known from the distance between headers. Pure tones as above; tests/decoder/FreeFormatTest.cpp
# holds the same parameters. Layer II free format has an allocation table of its own whatever the
# bitrate; the low rates here are those where a table chosen by the bitrate would differ.
# file | rate | channels | f1 | a1 | f2 | a2 | encoder command (source WAV and output follow)
free_format=(
    "ff-l3-44k-stereo-256.mp3|44100|2|440|0.5|1000|0.25|${LAME[*]} --freeformat -b 256 -m s --resample 44.1"
    "ff-l3-32k-stereo-640.mp3|32000|2|500|0.4|1200|0.3|${LAME[*]} --freeformat -b 640 -m s --resample 32"
    "ff-l2-44k-stereo-256.mp2|44100|2|440|0.5|1000|0.25|twolame --quiet --freeformat -b 256 -m s"
    "ff-l2-48k-mono-80.mp2|48000|1|750|0.5|0|0|twolame --quiet --freeformat -b 80 -m m"
    "ff-l2-44k-stereo-64.mp2|44100|2|440|0.5|1000|0.25|twolame --quiet --freeformat -b 64 -m s"
    "ff-l2-32k-mono-48.mp2|32000|1|500|0.4|0|0|twolame --quiet --freeformat -b 48 -m m"
    "ff-l2-48k-stereo-96.mp2|48000|2|750|0.5|1500|0.2|twolame --quiet --freeformat -b 96 -m s"
)
for line in "${free_format[@]}"; do
    IFS='|' read -r file rate channels f1 a1 f2 a2 command <<<"$line"
    wav="$src/${file%.*}.wav"
    tone_wav "$wav" "$rate" "$channels" 2 "$f1" "$a1" "$f2" "$a2"
    read -r -a cmd <<<"$command"
    run_quiet "${cmd[@]}" "$wav" "$fixtures/$file"
done

# --- Sharp attacks (short blocks) --------------------------------------------------------------
attack_wav "$src/l3-44k-joint-attacks-128.wav"
run_quiet "${LAME[@]}" -b 128 -m j --resample 44.1 "$src/l3-44k-joint-attacks-128.wav" \
    "$fixtures/l3-44k-joint-attacks-128.mp3"

# --- Gated sweeps at 8 kHz (short blocks at the rate with the widest short bands) -------------
sweep_wav "$src/l3-8k-mono-sweep-32.wav" 1
run_quiet "${LAME[@]}" -b 32 -m m --resample 8 "$src/l3-8k-mono-sweep-32.wav" \
    "$fixtures/l3-8k-mono-sweep-32.mp3"
sweep_wav "$src/l3-8k-joint-sweep-48.wav" 2
run_quiet "${LAME[@]}" -b 48 -m j --resample 8 "$src/l3-8k-joint-sweep-48.wav" \
    "$fixtures/l3-8k-joint-sweep-48.mp3"

# --- A click track (the picture's timing in a rendered video) -----------------------------------
# click_wav OUT: 2 s at 44.1 kHz stereo, silence with a 5 ms burst of white noise (gain 0.7) at
# 0.25, 0.75, 1.25 and 1.75 s.
click_wav()
{
    "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$1" synth 0.005 whitenoise vol 0.7 pad 0.245 0.25 repeat 3
}
click_wav "$src/l3-44k-clicks-128.wav"
run_quiet "${LAME[@]}" -b 128 -m s --resample 44.1 "$src/l3-44k-clicks-128.wav" \
    "$fixtures/l3-44k-clicks-128.mp3"

# --- One sound as Layer III and as Layer II ------------------------------------------------------
# The same bands signal through both encoders, so the spectral lines the decoder gives for a
# Layer II stream can be compared with those of a Layer III stream of the same sound.
bands_wav "$src/bands-44k-stereo.wav"
run_quiet "${LAME[@]}" -b 128 -m s --resample 44.1 "$src/bands-44k-stereo.wav" \
    "$fixtures/l3-44k-bands-128.mp3"
run_quiet twolame --quiet -b 128 -m s "$src/bands-44k-stereo.wav" "$fixtures/l2-44k-bands-128.mp2"

# --- Variable bitrate ----------------------------------------------------------------------------
# The bands signal, whose content changes every 0.75 s, in lame's variable-bitrate mode: once with
# the Xing/LAME information frame in front (frame count, byte count and table of contents), once
# without it (-t), so the length can only be found by walking the headers.
# tests/decoder/StreamIndexTest.cpp holds the same parameters.
LAME_VBR=(lame --quiet --noreplaygain -V 4 -m s --resample 44.1)
run_quiet "${LAME_VBR[@]}" "$src/bands-44k-stereo.wav" "$fixtures/vbr-l3-44k-xing.mp3"
run_quiet "${LAME_VBR[@]}" -t "$src/bands-44k-stereo.wav" "$fixtures/vbr-l3-44k-bands.mp3"

# --- A piece cut in three (joins without a break) -----------------------------------------------
# 3 s of two sweeps at 44.1 kHz stereo (left 150 to 1500 Hz, right 1200 down to 300 Hz, peak
# 0.5), cut at samples 44100 and 101430 into parts of 1.0, 1.3 and 0.7 s; each part and the
# whole encoded by lame with its information frame and LAME tag (no -t), which tell the encoder's
# delay and padding. tests/app/GaplessQueueTest.cpp holds the same parameters.
LAME_GAPLESS=(lame --quiet --noreplaygain --cbr -b 96 -m s --resample 44.1)
run_quiet "${SOX[@]}" -n -r 44100 -c 2 -b 16 "$src/gapless-whole.wav" \
    synth 3 sine 150-1500 sine 1200-300 vol 0.5
run_quiet "${SOX[@]}" "$src/gapless-whole.wav" "$src/gapless-1.wav" trim 0s 44100s
run_quiet "${SOX[@]}" "$src/gapless-whole.wav" "$src/gapless-2.wav" trim 44100s 57330s
run_quiet "${SOX[@]}" "$src/gapless-whole.wav" "$src/gapless-3.wav" trim 101430s
for part in whole 1 2 3; do
    run_quiet "${LAME_GAPLESS[@]}" "$src/gapless-$part.wav" "$fixtures/gapless-$part.mp3"
done

# --- ID3v2 tag before the first frame --------------------------------------------------------
# A hand-written ID3v2.3 tag (title and artist as ISO-8859-1 text, then 256 bytes of zero padding)
# in front of l3-44k-stereo-128.mp3, so the audio decodes exactly like that file. The tag holds no
# 0xFF byte, so nothing in it looks like a frame's sync word.
id3_text_frame()
{
    local id="$1" text="$2" size=$((${#2} + 1))
    printf '%s' "$id"
    printf "\\x$(printf %02x $((size >> 24 & 255)))\\x$(printf %02x $((size >> 16 & 255)))"
    printf "\\x$(printf %02x $((size >> 8 & 255)))\\x$(printf %02x $((size & 255)))"
    printf '\x00\x00\x00%s' "$text"
}
{
    id3_text_frame TIT2 "Virelmo test tone 440/1000 Hz"
    id3_text_frame TPE1 "Virelmo fixtures"
    head -c 256 /dev/zero
} >"$work/id3body"
body=$(stat -c %s "$work/id3body")
{
    printf 'ID3\x03\x00\x00'
    # The tag size is four 7-bit groups ("syncsafe"), most significant first.
    printf "\\x$(printf %02x $((body >> 21 & 127)))\\x$(printf %02x $((body >> 14 & 127)))"
    printf "\\x$(printf %02x $((body >> 7 & 127)))\\x$(printf %02x $((body & 127)))"
    cat "$work/id3body" "$fixtures/l3-44k-stereo-128.mp3"
} >"$fixtures/l3-44k-id3v2.mp3"

# --- Junk before the first frame ---------------------------------------------------------------
# 500 pseudo-random bytes (a fixed linear congruential generator, seed 20240611) in front of
# l3-44k-mono-64.mp3. No junk byte is 0xFF, so no sync word can start inside the junk, and the last
# byte is even: a sync word is recognised only after a 0 bit.
seed=20240611
junk_format=""
for ((i = 0; i < 500; i++)); do
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    byte=$(((seed >> 16) & 255))
    [ "$byte" -ne 255 ] || byte=254
    [ "$i" -ne 499 ] || byte=$((byte & 254))
    junk_format+="\\$(printf %03o "$byte")"
done
{
    printf "$junk_format"
    cat "$fixtures/l3-44k-mono-64.mp3"
} >"$fixtures/l3-44k-junk.mp3"

# --- Empty file --------------------------------------------------------------------------------
: >"$fixtures/empty.mp3"

# --- Music-like pieces: the decoding benchmark and the demo ----------------------------------
piece_wav "$src/bench-30s.wav" 30
run_quiet "${LAME[@]}" -b 128 -m j --resample 44.1 "$src/bench-30s.wav" "$fixtures/bench-30s.mp3"
piece_wav "$src/demo.wav" 24
run_quiet "${LAME[@]}" -b 128 -m j --resample 44.1 "$src/demo.wav" "$samples/demo.mp3"

# --- Checks and summary ----------------------------------------------------------------------
total=$(du -cb "$fixtures"/* | tail -1 | cut -f1)
demo=$(stat -c %s "$samples/demo.mp3")
for f in "$fixtures"/*.mp[23] "$samples/demo.mp3"; do
    printf '%8d  %s\n' "$(stat -c %s "$f")" "${f#"$root"/}"
done
echo "tests/fixtures: $total bytes"
if [ "$total" -ge 3000000 ]; then
    echo "make-fixtures: tests/fixtures is $total bytes, over the 3 MB budget" >&2
    exit 1
fi
if [ "$demo" -ge 500000 ]; then
    echo "make-fixtures: samples/demo.mp3 is $demo bytes, over 500 KB" >&2
    exit 1
fi
