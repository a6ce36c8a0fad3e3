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
    noisy           88200 frames at 44100 Hz, mono, with noise: three pages of audio (30400, 60096 and
                    88200 frames at their ends)
    stray_short     noisy, stray bytes that hold no page, then ten_frames
    stray_long      noisy, the same stray bytes, then a stream of 20000 frames (more than a read of 4096
                    bytes holds)
    ten_frames      10 frames at 44100 Hz, mono
    empty           no frames at all (from an empty WAV), mono, 44100 Hz: the headers, then a last page
                    whose only packet gives no samples
    empty_chained   empty followed by ten_frames
    no_end_page     noisy without its last page (so its stream never ends: 60096 frames), then a stream
                    of 60000 frames
    stray_before_short
                    16 stray bytes, then ten_frames: all of it in the first read of 4096 bytes
    stray_chain_buffered
                    stray bytes, noisy, 16 stray bytes, ten_frames: the stray bytes before the chain end
                    noisy 64 bytes past a multiple of 4096, so that the read of 4096 bytes which completes
                    it holds the rest of the file
(the links all mono 44100 Hz, each with a serial number of its own)
"""
import math
import random
import shutil
import subprocess
import sys
import wave
from pathlib import Path

# An Ogg page's header: fixed fields of 27 bytes, the last of them the count of its segments, then one
# lacing value a segment.
PAGE_HEADER_SIZE = 27
SEGMENT_COUNT_AT = 26


def tone(frames, rate, channels, voices, noise=0.0):
    """Interleaved 16-bit samples: channel c sums the (frequency, amplitude) pairs of voices[c], with a
    slow amplitude swell so that the signal is not periodic, and evenly spread noise of up to `noise`
    (from a generator seeded with the frame count), which makes the encoder spend more bytes on it."""
    noise_source = random.Random(frames)
    samples = bytearray()
    for n in range(frames):
        t = n / rate
        swell = 0.6 + 0.4 * math.sin(2 * math.pi * 0.7 * t)
        for c in range(channels):
            value = sum(a * math.sin(2 * math.pi * f * t) for f, a in voices[c]) * swell
            if noise:
                value += noise_source.uniform(-noise, noise)
            samples += int(max(-1.0, min(1.0, value)) * 32767).to_bytes(2, "little", signed=True)
    return bytes(samples)


def write_wave(path, rate, channels, data):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def encode(folder, name, rate, channels, frames, voices, serial, quality=4, noise=0.0):
    source = folder / f"{name}.wav"
    write_wave(source, rate, channels, tone(frames, rate, channels, voices, noise))
    subprocess.run(["oggenc", "--quiet", "-q", str(quality), "--serial", str(serial), "-o",
                    str(folder / f"{name}.ogg"), str(source)], check=True)
    source.unlink()
    return folder / f"{name}.ogg"


def decode(ogg):
    subprocess.run(["oggdec", "--quiet", "--raw", "--bits", "16", "--endianness", "0", "--sign", "1", "-o",
                    str(ogg.with_suffix(".raw")), str(ogg)], check=True)


def concatenate(target, *parts):
    """Writes the parts (files, or bytes) one after the other."""
    with open(target, "wb") as out:
        for part in parts:
            out.write(part if isinstance(part, bytes) else part.read_bytes())
    return target


def pages(data):
    """The Ogg pages of a file that holds nothing else, each as its bytes."""
    result = []
    at = 0
    while at < len(data):
        segments = data[at + SEGMENT_COUNT_AT]
        lacing = at + PAGE_HEADER_SIZE
        size = PAGE_HEADER_SIZE + segments + sum(data[lacing:lacing + segments])
        result.append(data[at:at + size])
        at += size
    return result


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

    noisy = encode(folder, "noisy", 44100, 1, 88200, [[(523, 0.4)]], 18, quality=0, noise=0.05)
    ten = encode(folder, "ten_frames", 44100, 1, 10, [[(880, 0.3)]], 15)
    empty = encode(folder, "empty", 44100, 1, 0, [[(440, 0.3)]], 19)
    concatenate(folder / "empty_chained.ogg", empty, ten)
    longer = encode(folder, "longer_link", 44100, 1, 20000, [[(660, 0.3)]], 16)
    after = encode(folder, "after_unended", 44100, 1, 60000, [[(392, 0.4)]], 17)
    stray = b"\0\0 stray bytes that hold no page \xFF\xFE" * 3
    concatenate(folder / "stray_short.ogg", noisy, stray, ten)
    concatenate(folder / "stray_long.ogg", noisy, stray, longer)
    concatenate(folder / "no_end_page.ogg", b"".join(pages(noisy.read_bytes())[:-1]), after)
    sixteen = stray[:16]
    concatenate(folder / "stray_before_short.ogg", sixteen, ten)
    read_size = 4096
    before = (64 - noisy.stat().st_size) % read_size
    assert 64 + len(sixteen) + ten.stat().st_size <= read_size
    concatenate(folder / "stray_chain_buffered.ogg", (stray * 40)[:before], noisy, sixteen, ten)
    for link in (second, longer, after):
        link.unlink()


if __name__ == "__main__":
    main()
