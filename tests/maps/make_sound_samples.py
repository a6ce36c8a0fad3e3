#!/usr/bin/env python3
"""Encodes the Ogg Vorbis samples of the test maps' sounds with the Vorbis tools (oggenc).

    make_sound_samples.py OUTPUT_FOLDER

    mono_44100_1001ms.ogg     44105 frames, mono, 44100 Hz: 1.0001 s
    stereo_22050_1000ms.ogg   22050 frames, stereo, 22050 Hz: exactly 1 s
"""
import math
import subprocess
import sys
import tempfile
from pathlib import Path

SAMPLES = [
    ("mono_44100_1001ms", 44100, 1, 44105),
    ("stereo_22050_1000ms", 22050, 2, 22050),
]


def tone(frames, rate, channels):
    """16-bit little-endian samples of a quiet tone, a different pitch in each channel."""
    data = bytearray()
    for n in range(frames):
        for channel in range(channels):
            value = 0.3 * math.sin(2 * math.pi * (440 + 220 * channel) * n / rate)
            data += int(value * 32767).to_bytes(2, "little", signed=True)
    return bytes(data)


def main(arguments):
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    output = Path(arguments[0])
    output.mkdir(parents=True, exist_ok=True)
    for serial, (name, rate, channels, frames) in enumerate(SAMPLES, start=1):
        with tempfile.TemporaryDirectory() as scratch:
            raw = Path(scratch) / f"{name}.raw"
            raw.write_bytes(tone(frames, rate, channels))
            subprocess.run(["oggenc", "--quiet", "--raw", "--raw-bits=16", f"--raw-chan={channels}",
                            f"--raw-rate={rate}", "--raw-endianness=0", "-q", "2", "--serial", str(serial),
                            "-o", str(output / f"{name}.ogg"), str(raw)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
