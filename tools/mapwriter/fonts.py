"""Font tags with characters: the writer's own pixel font, 5 × 7 glyphs of the printable ASCII
characters and a few wider ones, and the values of a font tag's root that a FONT description gives.

    {"class": "font", "path": "ui\\small_ui",
     "font": {"characters": "text", "scale": 1, "spacing": 1, "widths": {"i": 3},
              "ascending": N, "descending": N, "leading": 0}}

The characters (default: the printable ASCII ones) take their glyphs from the pixel font, each cell
drawn as scale × scale pixels; a character's width (how far the next one starts) is its glyph's width
plus the spacing unless "widths" gives its own. The ascending height defaults to 8 × scale, the
descending height to 2 × scale. Each character's bitmap origin is (0, the bitmap's height), so that it
stands on the baseline; a blank glyph (the space) has an empty bitmap. The pixels are one byte each, 0
or 255, row by row, a character's after the one before.

Each glyph is seven rows of five cells, "#" for a lit pixel, top row first; the bottom row stands on
the baseline (the font has no descenders).
"""
from .description import DescriptionError, _number, _keys

GLYPH_WIDTH = 5
GLYPH_HEIGHT = 7

_ROWS = {
    " ": "..... ..... ..... ..... ..... ..... .....",
    "!": "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",
    '"': ".#.#. .#.#. ..... ..... ..... ..... .....",
    "#": ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",
    "$": "..#.. .#### #.#.. .###. ..#.# ####. ..#..",
    "%": "##... ##..# ...#. ..#.. .#... #..## ...##",
    "&": ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",
    "'": "..#.. ..#.. ..... ..... ..... ..... .....",
    "(": "...#. ..#.. .#... .#... .#... ..#.. ...#.",
    ")": ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",
    "*": "..... ..#.. #.#.# .###. #.#.# ..#.. .....",
    "+": "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    ",": "..... ..... ..... ..... .##.. ..#.. .#...",
    "-": "..... ..... ..... ##### ..... ..... .....",
    ".": "..... ..... ..... ..... ..... .##.. .##..",
    "/": "..... ....# ...#. ..#.. .#... #.... .....",
    "0": ".###. #...# #..## #.#.# ##..# #...# .###.",
    "1": "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    "2": ".###. #...# ....# ...#. ..#.. .#... #####",
    "3": "##### ...#. ..#.. ...#. ....# #...# .###.",
    "4": "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    "5": "##### #.... ####. ....# ....# #...# .###.",
    "6": "..##. .#... #.... ####. #...# #...# .###.",
    "7": "##### ....# ...#. ..#.. .#... .#... .#...",
    "8": ".###. #...# #...# .###. #...# #...# .###.",
    "9": ".###. #...# #...# .#### ....# ...#. .##..",
    ":": "..... .##.. .##.. ..... .##.. .##.. .....",
    ";": "..... .##.. .##.. ..... .##.. ..#.. .#...",
    "<": "...#. ..#.. .#... #.... .#... ..#.. ...#.",
    "=": "..... ..... ##### ..... ##### ..... .....",
    ">": ".#... ..#.. ...#. ....# ...#. ..#.. .#...",
    "?": ".###. #...# ....# ...#. ..#.. ..... ..#..",
    "@": ".###. #...# ....# .##.# #.#.# #.#.# .###.",
    "A": ".###. #...# #...# ##### #...# #...# #...#",
    "B": "####. #...# #...# ####. #...# #...# ####.",
    "C": ".###. #...# #.... #.... #.... #...# .###.",
    "D": "###.. #..#. #...# #...# #...# #..#. ###..",
    "E": "##### #.... #.... ####. #.... #.... #####",
    "F": "##### #.... #.... ####. #.... #.... #....",
    "G": ".###. #...# #.... #.### #...# #...# .####",
    "H": "#...# #...# #...# ##### #...# #...# #...#",
    "I": ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    "J": "..### ...#. ...#. ...#. ...#. #..#. .##..",
    "K": "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    "L": "#.... #.... #.... #.... #.... #.... #####",
    "M": "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    "N": "#...# #...# ##..# #.#.# #..## #...# #...#",
    "O": ".###. #...# #...# #...# #...# #...# .###.",
    "P": "####. #...# #...# ####. #.... #.... #....",
    "Q": ".###. #...# #...# #...# #.#.# #..#. .##.#",
    "R": "####. #...# #...# ####. #.#.. #..#. #...#",
    "S": ".#### #.... #.... .###. ....# ....# ####.",
    "T": "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    "U": "#...# #...# #...# #...# #...# #...# .###.",
    "V": "#...# #...# #...# #...# #...# .#.#. ..#..",
    "W": "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    "X": "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    "Y": "#...# #...# #...# .#.#. ..#.. ..#.. ..#..",
    "Z": "##### ....# ...#. ..#.. .#... #.... #####",
    "[": ".###. .#... .#... .#... .#... .#... .###.",
    "\\": "..... #.... .#... ..#.. ...#. ....# .....",
    "]": ".###. ...#. ...#. ...#. ...#. ...#. .###.",
    "^": "..#.. .#.#. #...# ..... ..... ..... .....",
    "_": "..... ..... ..... ..... ..... ..... #####",
    "`": ".#... ..#.. ...#. ..... ..... ..... .....",
    "a": "..... ..... .###. ....# .#### #...# .####",
    "b": "#.... #.... #.##. ##..# #...# #...# ####.",
    "c": "..... ..... .###. #.... #.... #...# .###.",
    "d": "....# ....# .##.# #..## #...# #...# .####",
    "e": "..... ..... .###. #...# ##### #.... .###.",
    "f": "..##. .#..# .#... ###.. .#... .#... .#...",
    "g": "..... .#### #...# #...# .#### ....# .###.",
    "h": "#.... #.... #.##. ##..# #...# #...# #...#",
    "i": "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",
    "j": "...#. ..... ..##. ...#. ...#. #..#. .##..",
    "k": "#.... #.... #..#. #.#.. ##... #.#.. #..#.",
    "l": ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    "m": "..... ..... ##.#. #.#.# #.#.# #...# #...#",
    "n": "..... ..... #.##. ##..# #...# #...# #...#",
    "o": "..... ..... .###. #...# #...# #...# .###.",
    "p": "..... ..... ####. #...# ####. #.... #....",
    "q": "..... ..... .##.# #..## .#### ....# ....#",
    "r": "..... ..... #.##. ##..# #.... #.... #....",
    "s": "..... ..... .###. #.... .###. ....# ####.",
    "t": ".#... .#... ###.. .#... .#... .#..# ..##.",
    "u": "..... ..... #...# #...# #...# #..## .##.#",
    "v": "..... ..... #...# #...# #...# .#.#. ..#..",
    "w": "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    "x": "..... ..... #...# .#.#. ..#.. .#.#. #...#",
    "y": "..... ..... #...# #...# .#### ....# .###.",
    "z": "..... ..... ##### ...#. ..#.. .#... #####",
    "{": "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.",
    "|": "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    "}": ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...",
    "~": "..... ..... .#... #.#.# ...#. ..... .....",
    "\u00e9": "...#. ..#.. .###. #...# ##### #.... .###.",
    "\u00fc": ".#.#. ..... #...# #...# #...# #..## .##.#",
    "\u03a9": ".###. #...# #...# #...# .#.#. .#.#. ##.##",
    "\u20ac": "..### .#... ####. .#... ####. .#... ..###",
    "\u53e3": "##### #...# #...# #...# #...# #...# #####",
}

PRINTABLE_ASCII = "".join(chr(code) for code in range(32, 127))


def _parse(rows):
    parsed = [[cell == "#" for cell in row] for row in rows.split()]
    assert len(parsed) == GLYPH_HEIGHT and all(len(row) == GLYPH_WIDTH for row in parsed), rows
    return parsed


GLYPHS = {character: _parse(rows) for character, rows in _ROWS.items()}


def glyph_pixels(character, scale):
    """The glyph's 8-bit pixels (0 or 255), row by row, each cell `scale` × `scale` pixels."""
    pixels = bytearray()
    for row in GLYPHS[character]:
        line = bytes(255 if lit else 0 for lit in row for _ in range(scale))
        pixels += line * scale
    return bytes(pixels)


def font_values(item, where):
    """The values of a font tag's root (by the tag definitions' Lua keys) that a FONT describes."""
    _keys(item, {"characters", "scale", "spacing", "widths", "ascending", "descending", "leading"}, where)
    characters = item.get("characters", PRINTABLE_ASCII)
    if not isinstance(characters, str) or len(set(characters)) != len(characters):
        raise DescriptionError(f"{where}: the characters are a text that names each character once")
    missing = sorted(set(characters) - set(GLYPHS))
    if missing:
        raise DescriptionError(f"{where}: the writer has no glyph for {''.join(missing)!r}")
    scale = _number(item.get("scale", 1), where + ".scale")
    spacing = _number(item.get("spacing", 1), where + ".spacing")
    if not 1 <= scale <= 16 or not 0 <= spacing <= 64:
        raise DescriptionError(f"{where}: a scale of 1 to 16 and a spacing of 0 to 64")
    widths = item.get("widths", {})
    if not isinstance(widths, dict) or set(widths) - set(characters):
        raise DescriptionError(f"{where}: widths are given for characters of the font")
    elements, pixels = [], bytearray()
    for index, character in enumerate(characters):
        lit = any(any(row) for row in GLYPHS[character])
        width, height = (GLYPH_WIDTH * scale, GLYPH_HEIGHT * scale) if lit else (0, 0)
        elements.append({"character": ord(character),
                         "characterWidth": _number(widths.get(character, GLYPH_WIDTH * scale + spacing),
                                                   f"{where}.widths"),
                         "bitmapWidth": width, "bitmapHeight": height, "bitmapOriginX": 0, "bitmapOriginY": height,
                         "hardwareCharacterIndex": index, "pixelsOffset": len(pixels)})
        if lit:
            pixels += glyph_pixels(character, scale)
    return {"ascendingHeight": _number(item.get("ascending", 8 * scale), where + ".ascending"),
            "descendingHeight": _number(item.get("descending", 2 * scale), where + ".descending"),
            "leadingHeight": _number(item.get("leading", 0), where + ".leading"),
            "characters": elements, "pixels": {"hex": pixels.hex()}}
