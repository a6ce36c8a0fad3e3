#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/TARGET/) from what the project's own tools
and tests make: the texts of the tests' tables, the map files of the map file writer and the game code
of the stand-in in a built cross build, and Ogg Vorbis files encoded with the sound tests' helpers.

    make_corpus.py BUILD_FOLDER     (the cross build folder, after scripts/build)

Every corpus folder is written anew. The seeds are committed; run this again when a target's input
changes.
"""
import hashlib
import re
import struct
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tests" / "unit" / "output"))
import make_sound_files  # noqa: E402  (the sound tests' tone and encoding helpers)
from make_sound_files import PAGE_HEADER_SIZE, SEGMENT_COUNT_AT  # noqa: E402

C_LITERAL = re.compile(r'(?<![A-Za-z0-9_])"((?:[^"\\\n]|\\.)*)"')
C_ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"', "'": b"'", "a": b"\a",
             "b": b"\b", "f": b"\f", "v": b"\v", "?": b"?"}


def c_bytes(literal):
    """The bytes of a C string literal's body."""
    out = bytearray()
    at = 0
    while at < len(literal):
        c = literal[at]
        if c != "\\":
            out += c.encode("utf-8")
            at += 1
            continue
        escape = literal[at + 1]
        if escape == "x":
            digits = re.match(r"[0-9a-fA-F]+", literal[at + 2:]).group(0)
            out.append(int(digits, 16) & 0xFF)
            at += 2 + len(digits)
        else:
            out += C_ESCAPES.get(escape, escape.encode())
            at += 2
    return bytes(out)


def literals(path, pattern=C_LITERAL):
    """The C string literals of a source file (the first group of `pattern`), in order, each once."""
    seen = []
    for match in pattern.finditer(Path(path).read_text()):
        value = c_bytes(match.group(1))
        if value not in seen:
            seen.append(value)
    return seen


class Corpus:
    def __init__(self, target):
        self.folder = HERE / "corpus" / target
        if self.folder.exists():
            for old in self.folder.iterdir():
                old.unlink()
        self.folder.mkdir(parents=True, exist_ok=True)

    def add(self, data, name=None):
        name = name or hashlib.sha1(data).hexdigest()[:16]
        (self.folder / name).write_bytes(data)


def text_corpora():
    tests = ROOT / "tests" / "unit"
    corpus = Corpus("ini_lines")
    for text in literals(tests / "core" / "ini_test.cpp"):
        corpus.add(text)

    corpus = Corpus("command_line")
    for line in literals(tests / "core" / "command_line_test.cpp"):
        corpus.add(line)

    corpus = Corpus("version_text")
    for text in literals(tests / "plugins" / "semver_test.cpp"):
        if text[:1].isdigit():
            corpus.add(text)

    # lfmt: the format texts of the tests' table. The last byte chooses any format (at least 64), the
    # values are read from the bytes before it.
    corpus = Corpus("lfmt_format")
    formats = literals(tests / "plugins" / "lfmt_test.cpp",
                       re.compile(r'(?:ok|fails)\(\s*"((?:[^"\\\n]|\\.)*)"'))
    for format_text in formats:
        corpus.add(format_text.replace(b"\\", b"\\\\") + b"\\\n" + bytes([4, 2, 3, 1, 4, 5, 2, 0]) + bytes([3, 200]))
    corpus.add(bytes(range(40)) + bytes([10]), "fmt_integer")
    corpus.add(bytes(range(100, 160)) + bytes([11]), "fmt_float")

    corpus = Corpus("json_module")
    for text in [b'[1, 2.5e1, -0.25, "x", true, false, {"a": {}}]', b'[1, null, 3]', b'{"a": null}',
                 b'  "text"\r\n\t', b"-0", b"12", b'"\\u0041\\u00e9\\u20AC"', b'"\\uD83D\\uDE00"',
                 b'"\\ud834\\udd1e!"', b'"\\u0000"', b'"\\"\\\\\\/\\b\\f\\n\\r\\t"', b"[1,]", b"[1 2]",
                 b'{"a" 1}', b'{"a": 1 "b"}', b"{1: 2}", b'"abc', b'"a\\qb"', b'"\\u12"', b'"\\ud83d"',
                 b'{"name":"bloodgulch","teams":["red","blue"]}', b"9223372036854775807", b"1e400",
                 b'{"big": 1e300, "small": -2.5e-300, "": ""}', b"[[[[[]]]]]", b"\"caf\xc3\xa9\""]:
        corpus.add(text)


def unicode_corpora():
    # UTF-8 texts of the conversions' tests, and the same bytes read as UTF-16 units.
    tests = ROOT / "tests" / "unit" / "core"
    corpus = Corpus("utf8_text")
    for text in literals(tests / "utf8_text_test.cpp") + literals(tests / "code_page_test.cpp"):
        corpus.add(text)
    for units in ([0x41, 0xD83D, 0xDE00, 0x42], [0xD800, 0x41], [0xDC00, 0xD800], [0xDBFF, 0xDFFF, 0xFFFF, 0xE9]):
        corpus.add(b"".join(struct.pack("<H", unit) for unit in units))

    # Chat lines about the 255 characters that the game's chat takes: single bytes, two-byte characters,
    # a surrogate pair before, at and past the cut, and ill-formed bytes.
    corpus = Corpus("chat_text")
    smile = "\U0001F600".encode()
    for line in (b"hello", b"a" * 300, "\u00e9".encode() * 300, "\u20ac".encode() * 260, smile * 260,
                 b"b" * 253 + smile, b"c" * 254 + smile, b"d" * 255 + smile, b"e" * 254 + smile[:3],
                 b"a\xffb", b"\xe1\x80\xe2\xf0\x91\x92\xf1\xbfA", b"\xc0\xaf" * 200, b"before\0after", b""):
        corpus.add(line)


def code_section(executable):
    """The bytes of the first section of a PE file."""
    data = Path(executable).read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    section = pe + 24 + optional_size
    raw_size, raw_offset = struct.unpack_from("<II", data, section + 16)
    return data[raw_offset:raw_offset + raw_size]


def memory_corpora(build):
    # Signature patterns: a row's pattern text on the first line, then game code; the searches' choices
    # (patterns cut from the code, wildcards) come from the last bytes.
    code = code_section(build / "bin" / "standin-client.exe")
    corpus = Corpus("signature_patterns")
    rows = [line.split(None, 4) for line in (ROOT / "src" / "memory" / "signature_table.def").read_text().splitlines()
            if line and not line.startswith("#")]
    for index, row in enumerate(rows[:: max(1, len(rows) // 12)]):
        pattern = row[4].replace(" ", "").encode()
        start = (index * 4099) % max(1, len(code) - 2048)
        choices = bytes([3, index % 8, 0, 12, 4, 1, 16, 9, 0x55, 0xAA, 0x0F, 0xF0, 7, 4])
        corpus.add(pattern + b"\n" + code[start:start + 2048] + choices)

    # Instructions: every accepted form as the decoder's test table gives its opening, its operands as
    # zeros, alone and after one another; the address to move them to in the last four bytes.
    forms = []
    table = (ROOT / "tests" / "unit" / "memory" / "instruction_decoder_test.cpp").read_text()
    for opening, length in re.findall(r"\{\{((?:0x[0-9A-F]{2}(?:, )?)+)\}, (\d+)(?:, true)?\}", table):
        head = bytes(int(b, 16) for b in opening.split(", "))
        forms.append(head + bytes(int(length) - len(head)))
    corpus = Corpus("instruction_decoder")
    destination = struct.pack("<I", 0x7FFE1230)
    for form in forms:
        corpus.add(form + destination)
    for start in range(0, len(forms), 4):
        corpus.add(b"".join(forms[start:start + 4]) + destination)
    corpus.add(bytes([0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0xE9, 0x10, 0, 0, 0]) + struct.pack("<I", 0x10))


def map_corpora(build):
    maps = build / "maps"
    corpus = Corpus("map_file")
    for path in sorted(maps.glob("*.map")):
        if path.stat().st_size <= 12288 and not path.stem.startswith(("armory", "importing")):
            corpus.add(path.read_bytes(), path.stem)
    for path in sorted((maps / "random").glob("*.map"))[:4]:
        corpus.add(path.read_bytes(), "random_" + path.stem)

    # The tag importing's maps (each broken in one way, or whole) and the maps with trees of many classes.
    corpus = Corpus("map_cache")
    for pattern in ("armory*.map", "importing_*.map", "depot.map", "tag_walks.map", "object_kinds.map",
                    "tag_bindings.map"):
        for path in sorted(maps.glob(pattern)):
            corpus.add(path.read_bytes(), path.stem)
    # A file of an odd size has its tags asked for by path.
    for name in ("importing_base", "tag_walks", "depot"):
        corpus.add((maps / f"{name}.map").read_bytes() + b"\0", f"{name}_by_path")


def engine_conversion_corpus():
    """The last byte chooses the conversion; the values come from the bytes before it."""
    corpus = Corpus("lua_engine_conversions")
    for operation in range(3):
        for start in (0, 40, 200):
            corpus.add(bytes((start + i * 7) & 0xFF for i in range(48)) + bytes([operation]))
    rows = (ROOT / "tests" / "support" / "tag_class_rows.hpp").read_text()
    for name in re.findall(r'\{"[^"]+", "([a-z_]+)"\}', rows)[:12] + ["custom", "retail", "ctf", "invalid"]:
        corpus.add(name.encode() + b"\\\n" + bytes([1, 2, 3, 4]) + bytes([3]), "name_" + name)


def adpcm_blocks(samples, channels):
    """Xbox ADPCM blocks of interleaved 16-bit samples, encoded as the game's tools lay them out."""
    steps = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80,
             88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
             658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327,
             3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289,
             16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767]
    changes = [-1, -1, -1, -1, 2, 4, 6, 8]
    frames = len(samples) // channels
    out = bytearray()
    index = [0] * channels
    for group in range(frames // 64):
        block = bytearray(36 * channels)
        for c in range(channels):
            predictor = samples[(group * 64) * channels + c]
            struct.pack_into("<hB", block, 4 * c, predictor, index[c])
            for n in range(63):
                step = steps[index[c]]
                difference = samples[(group * 64 + n + 1) * channels + c] - predictor
                code = 8 if difference < 0 else 0
                difference = abs(difference)
                for bit in (4, 2, 1):
                    if difference >= step:
                        code |= bit
                        difference -= step
                    step >>= 1
                step = steps[index[c]]
                delta = (step >> 3) + (step if code & 4 else 0) + (step >> 1 if code & 2 else 0) + \
                    (step >> 2 if code & 1 else 0)
                predictor = max(-32768, min(32767, predictor - delta if code & 8 else predictor + delta))
                index[c] = max(0, min(88, index[c] + changes[code & 7]))
                at = 4 * channels + 4 * (channels * (n // 8) + c) + (n % 8) // 2
                block[at] |= code if n % 2 == 0 else code << 4
        out += block
    return bytes(out)


def sound_corpora():
    mono = make_sound_files.tone(640, 22050, 1, [[(440, 0.5), (1250, 0.2)]])
    stereo = make_sound_files.tone(320, 44100, 2, [[(330, 0.5)], [(990, 0.3), (2400, 0.1)]])
    corpus = Corpus("pcm_decoder")
    for name, pcm, channels in (("mono", mono, 1), ("stereo", stereo, 2)):
        big_endian = b"".join(pcm[i + 1:i + 2] + pcm[i:i + 1] for i in range(0, len(pcm), 2))
        # The samples, then the rate, the channel count and the choice of a small channel count.
        corpus.add(big_endian[:1024] + struct.pack(">I", 22050) + bytes([channels, 1]), name)
    corpus = Corpus("xbox_adpcm_decoder")
    for name, pcm, channels in (("mono", mono, 1), ("stereo", stereo, 2)):
        samples = list(struct.unpack(f"<{len(pcm) // 2}h", pcm))
        corpus.add(adpcm_blocks(samples, channels) + bytes([channels - 1, 1]), name)

    # Ogg Vorbis: short files (with the option byte that fixes checksums and compares with vorbisfile).
    corpus = Corpus("ogg_vorbis_decoder")
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        first = make_sound_files.encode(folder, "mono", 22050, 1, 1100, [[(440, 0.5), (1250, 0.2)]], 21)
        second = make_sound_files.encode(folder, "stereo", 44100, 2, 1500, [[(330, 0.5)], [(990, 0.3)]], 22)
        third = make_sound_files.encode(folder, "link", 44100, 2, 700, [[(700, 0.4)], [(150, 0.6)]], 23)
        for name, parts in (("mono", [first]), ("stereo", [second]), ("chained", [second, third]),
                            ("chained_mixed", [first, second])):
            corpus.add(bytes([3]) + b"".join(part.read_bytes() for part in parts), name)
        # The shapes of damaged and crafted files: stray bytes between two links; a link without its last
        # page followed by another; a last page that claims 64 times as many bytes of samples as the
        # data has bytes; the headers' last page holding the audio and the end of the stream too.
        pages = make_sound_files.pages(second.read_bytes())
        link = third.read_bytes()
        corpus.add(bytes([3]) + second.read_bytes() + b"\0 no page here \xFF" * 4 + link, "stray_between_links")
        noisy = make_sound_files.encode(folder, "noisy", 44100, 2, 30000, [[(523, 0.4)], [(311, 0.3)]], 24, quality=0,
                                       noise=0.05)
        corpus.add(bytes([3]) + b"".join(make_sound_files.pages(noisy.read_bytes())[:-1]) + link, "unended_link")
        data = b"".join(pages)
        claim = struct.pack("<Q", 64 * len(data) // 6)
        corpus.add(bytes([1]) + data[:len(data) - len(pages[-1])] + pages[-1][:6] + claim + pages[-1][14:],
                   "claimed_frames")
        if len(pages) == 3:
            corpus.add(bytes([3]) + pages[0] + merged_pages(pages[1], pages[2]), "audio_on_header_page")
        # Stray bytes before a stream that the first read holds whole; a last page cut in half; the
        # headers without any audio after them.
        corpus.add(bytes([3]) + b"\0 no page here \xFF" + first.read_bytes(), "stray_before_stream")
        corpus.add(bytes([1]) + data[:len(data) - len(pages[-1]) // 2], "last_page_cut")
        corpus.add(bytes([1]) + pages[0] + pages[1], "headers_alone")
        # Audio that begins on the headers' last page and ends on the next, whose position (0) cuts its
        # samples: vorbisfile, which decodes from the page after the headers' last, decodes none of it and
        # measures none, where the decoder gives what the packets give. An empty WAV's stream: a last page
        # whose only packet gives no samples.
        if len(pages) == 3:
            begun, rest = split_page(pages[2], 2)
            rest = rest[:6] + struct.pack("<q", 0) + rest[14:]
            corpus.add(bytes([3]) + pages[0] + merged_pages(pages[1], begun) + rest, "audio_begun_on_header_page")
        empty = make_sound_files.encode(folder, "empty", 44100, 1, 0, [[(440, 0.3)]], 25)
        corpus.add(bytes([3]) + empty.read_bytes(), "empty_stream")


def split_page(page, segments):
    """The page's first segments as a page that ends no packet there (no granule position, no end of
    stream), and the rest as the page after it, continuing the packet that the first leaves unfinished;
    checksums left for the target's option to set."""
    count = page[SEGMENT_COUNT_AT]
    lacing = page[PAGE_HEADER_SIZE:PAGE_HEADER_SIZE + count]
    body = page[PAGE_HEADER_SIZE + count:]
    cut = sum(lacing[:segments])
    first = (page[:5] + bytes([page[5] & 2]) + struct.pack("<q", -1) + page[14:SEGMENT_COUNT_AT] + bytes([segments]) +
             lacing[:segments] + body[:cut])
    continued = 1 if lacing[segments - 1] == 255 else 0
    second = (page[:5] + bytes([(page[5] & 4) | continued]) + page[6:SEGMENT_COUNT_AT] + bytes([count - segments]) +
              lacing[segments:] + body[cut:])
    return first, second


def merged_pages(first, second):
    """One page of the packets of two pages of a stream that follow one another (the first ending with a
    whole packet), its checksum left for the target's option to set."""
    flags = (first[5] & 3) | (second[5] & 4)
    ends = [PAGE_HEADER_SIZE + page[SEGMENT_COUNT_AT] for page in (first, second)]
    segments = first[PAGE_HEADER_SIZE:ends[0]] + second[PAGE_HEADER_SIZE:ends[1]]
    return (first[:5] + bytes([flags]) + second[6:14] + first[14:SEGMENT_COUNT_AT] + bytes([len(segments)]) +
            segments + first[ends[0]:] + second[ends[1]:])


def main(build):
    build = Path(build).resolve()
    text_corpora()
    unicode_corpora()
    memory_corpora(build)
    map_corpora(build)
    engine_conversion_corpus()
    sound_corpora()


if __name__ == "__main__":
    main(sys.argv[1])
