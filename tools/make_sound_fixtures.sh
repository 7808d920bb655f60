#!/usr/bin/env bash
# Makes the small Ogg Vorbis files that the sound tests decode, into
# tests/client/sound/fixtures/. Run once by hand when a fixture must change
# (needs Debian's vorbis-tools for oggenc); the files are committed, so the
# tests themselves need no encoder.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/client/sound/fixtures
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# raw <file> <rate> <channels> <seconds> <amplitude>: 16-bit little-endian PCM
# of a 440 Hz tone (each channel a little higher), or silence at amplitude 0.
raw() {
  python3 - "$@" <<'PY'
import math, struct, sys
path, rate, channels, seconds, amplitude = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
frames = int(round(rate * seconds))
with open(path, "wb") as f:
    for i in range(frames):
        for c in range(channels):
            f.write(struct.pack("<h", int(amplitude * math.sin(2 * math.pi * (440 + 110 * c) * i / rate))))
PY
}

# encode <name> <rate> <channels> <seconds> <amplitude>
encode() {
  raw "$tmp/$1.raw" "$2" "$3" "$4" "$5"
  oggenc -Q -r -B 16 -C "$3" -R "$2" -q 0 --serial 1 -o "$out/$1.ogg" "$tmp/$1.raw"
}

encode mono_44100 44100 1 0.5 8000
encode stereo_44100 44100 2 0.25 8000
encode mono_22050 22050 1 0.25 8000
encode three_channels 44100 3 0.1 8000
encode empty 44100 1 0 0
# Silence just over the sound pack's 1764000-byte limit of decoded PCM.
encode long_mono 44100 1 20.1 0
# The first half of a stereo stream: its headers and some audio, then nothing.
head -c "$(( $(stat -c %s "$out/stereo_44100.ogg") / 2 ))" "$out/stereo_44100.ogg" > "$out/truncated.ogg"
printf 'This is a text file with the extension of a sound.\n' > "$out/text.ogg"
ls -l "$out"
