#!/usr/bin/env python3
"""Makes the Ogg Vorbis files of the sound decoding tests with the Vorbis tools (oggenc), and decodes each
with oggdec into raw 16-bit little-endian PCM: the independent decode that the tests compare with.

    make_sound_files.py OUTPUT_FOLDER

Files (NAME.ogg, and NAME.raw for the decodable ones):
    mono_22050      1.5 s, mono, 22050 Hz
    stereo_44100    1 s, stereo, 44100 Hz, a different tone in each channel
    two_seconds     exactly 88200 frames at 44100 Hz, mono
    chained         stereo_44100 followed by a second stereo 44100 Hz stream (another serial number)
    chained_mixed   mono_22050 followed by stereo_44100: links that differ in rate and channels
"""
import math
import shutil
import subprocess
import sys
import wave
from pathlib import Path


def tone(frames, rate, channels, voices):
    """Interleaved 16-bit samples: channel c sums the (frequency, amplitude) pairs of voices[c], with a
    slow amplitude swell so that the signal is not periodic."""
    samples = bytearray()
    for n in range(frames):
        t = n / rate
        swell = 0.6 + 0.4 * math.sin(2 * math.pi * 0.7 * t)
        for c in range(channels):
            value = sum(a * math.sin(2 * math.pi * f * t) for f, a in voices[c]) * swell
            samples += int(max(-1.0, min(1.0, value)) * 32767).to_bytes(2, "little", signed=True)
    return bytes(samples)


def write_wave(path, rate, channels, data):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def encode(folder, name, rate, channels, frames, voices, serial):
    source = folder / f"{name}.wav"
    write_wave(source, rate, channels, tone(frames, rate, channels, voices))
    subprocess.run(["oggenc", "--quiet", "-q", "4", "--serial", str(serial), "-o", str(folder / f"{name}.ogg"),
                    str(source)], check=True)
    source.unlink()
    return folder / f"{name}.ogg"


def decode(ogg):
    subprocess.run(["oggdec", "--quiet", "--raw", "--bits", "16", "--endianness", "0", "--sign", "1", "-o",
                    str(ogg.with_suffix(".raw")), str(ogg)], check=True)


def concatenate(target, *parts):
    with open(target, "wb") as out:
        for part in parts:
            out.write(part.read_bytes())
    return target


def main():
    folder = Path(sys.argv[1])
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    mono = encode(folder, "mono_22050", 22050, 1, 33075, [[(440, 0.5), (1250, 0.2)]], 11)
    stereo = encode(folder, "stereo_44100", 44100, 2, 44100, [[(330, 0.5)], [(990, 0.3), (2400, 0.1)]], 12)
    two = encode(folder, "two_seconds", 44100, 1, 88200, [[(523, 0.4)]], 13)
    second = encode(folder, "second_link", 44100, 2, 30000, [[(700, 0.4)], [(150, 0.6)]], 14)
    chained = concatenate(folder / "chained.ogg", stereo, second)
    concatenate(folder / "chained_mixed.ogg", mono, stereo)
    for ogg in (mono, stereo, two, chained):
        decode(ogg)
    second.unlink()


if __name__ == "__main__":
    main()
