#!/usr/bin/env python3
"""The map file writer lays out what a description says, where the game reads it, and refuses
descriptions it cannot write."""
import binascii
import json
import struct
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "tools"))
from mapwriter import DescriptionError, build_map, load_descriptions, parse_map  # noqa: E402
from mapwriter.generate import bulk_map, every_class_map, random_maps  # noqa: E402

H = 0x40440000
L = H + 0x1700000


class MapFile:
    """An independent reader of the written bytes, as the game and the framework read them."""

    def __init__(self, data, demo=False):
        self.data = data
        if demo:
            self.tag_data_offset, = struct.unpack_from("<I", data, 0x5EC)
            self.tag_data_size, = struct.unpack_from("<I", data, 0x2C4)
        else:
            self.tag_data_offset, self.tag_data_size = struct.unpack_from("<II", data, 0x10)
        self.tag_data = data[self.tag_data_offset:self.tag_data_offset + self.tag_data_size]

    def u32(self, address, offset=0):
        return struct.unpack_from("<I", self.tag_data, address - H + offset)[0]

    def u16(self, address, offset=0):
        return struct.unpack_from("<H", self.tag_data, address - H + offset)[0]

    def text(self, address):
        start = address - H
        return self.tag_data[start:self.tag_data.index(b"\0", start)].decode("latin-1")

    def tag(self, index):
        entry = self.u32(H) + 32 * index
        fields = [self.u32(entry, 4 * k) for k in range(8)]
        return {"class": fields[0].to_bytes(4, "big").decode("latin-1"), "classes": fields[:3], "handle": fields[3],
                "path": self.text(fields[4]), "root": fields[5], "indexed": fields[6]}


def write(description):
    return build_map(parse_map(description))


class Layout(unittest.TestCase):
    DESCRIPTION = {
        "name": "layout", "game_type": "single_player", "build": "test build",
        "tags": [
            {"class": "scnr", "path": "levels\\a\\a", "structure_bsps": ["levels\\a\\a"]},
            {"class": "sbsp", "path": "levels\\a\\a", "root": None},
            {"class": "bipd", "parents": ["unit", "obje"], "path": "characters\\c", "indexed": 1,
             "root": {"size": 40, "hex": "AABB", "fields": [
                 {"at": 4, "dependency": {"class": "sbsp", "path": "levels\\a\\a"}},
                 {"at": "0x14", "block": {"element_size": 16, "elements": [
                     {"fields": [{"at": 0, "u16": 1}, {"at": 4, "block": {"element_size": 4, "elements": [
                         {"fields": [{"at": 0, "i32": -2}]}]}}]},
                     {"fields": [{"at": 0, "u16": 2}, {"at": 4, "handle": 0}]}]}},
                 {"at": 32, "f32": 0.5}, {"at": 36, "u32": "@blob"}]}},
            {"class": "fog", "path": "weather\\fog"},
        ],
        "data": [{"label": "blob", "hex": "0102030405"}],
        "model_data": {"size": 48, "fill": 7, "vertex_size": 68, "parts": 2},
    }

    def setUp(self):
        self.data = write(self.DESCRIPTION)
        self.map = MapFile(self.data)

    def test_header_locates_the_tag_data(self):
        data = self.data
        self.assertEqual(data[0:4], b"daeh")
        self.assertEqual(data[0x7FC:0x800], b"toof")
        engine, file_size = struct.unpack_from("<II", data, 4)
        self.assertEqual((engine, file_size), (0x261, len(data)))
        self.assertEqual(self.map.tag_data_offset, 0x800, "the tag data follows the header")
        self.assertLessEqual(self.map.tag_data_offset + self.map.tag_data_size, len(data))
        self.assertEqual(data[0x20:0x27], b"layout\0")
        self.assertEqual(data[0x40:0x4B], b"test build\0")
        self.assertEqual(struct.unpack_from("<HxxI", data, 0x60), (0, binascii.crc32(data[0x800:])))

    def test_tag_data_header_and_tag_array(self):
        header = struct.unpack_from("<10I", self.map.tag_data, 0)
        self.assertEqual(header[0], H + 40, "the tag array follows the header")
        self.assertEqual(header[1], self.map.tag(0)["handle"], "the scenario")
        self.assertEqual(header[3], 4)
        model_offset = header[5]
        self.assertGreaterEqual(model_offset, self.map.tag_data_offset + self.map.tag_data_size)
        self.assertEqual((header[4], header[7], header[8]), (2, 68, 48))
        self.assertEqual(self.data[model_offset:model_offset + 48], bytes([7]) * 48)
        for index, (tag_class, path) in enumerate([("scnr", "levels\\a\\a"), ("sbsp", "levels\\a\\a"),
                                                   ("bipd", "characters\\c"), ("fog ", "weather\\fog")]):
            tag = self.map.tag(index)
            self.assertEqual((tag["class"], tag["path"]), (tag_class, path))
            self.assertEqual(tag["handle"] & 0xFFFF, index)
            if tag["root"] != 0xFFFFFFFF:
                self.assertTrue(H <= tag["root"] < H + self.map.tag_data_size)
        self.assertEqual(self.map.tag(1)["root"], 0xFFFFFFFF)
        self.assertEqual(self.map.tag(2)["classes"][1:], [0x756E6974, 0x6F626A65])
        self.assertEqual(self.map.tag(2)["indexed"], 1)

    def test_fields_and_blocks_at_their_addresses(self):
        m = self.map
        scenario = m.tag(0)["root"]
        count, entries = m.u32(scenario, 0x5A4), m.u32(scenario, 0x5A8)
        self.assertEqual(count, 1)
        self.assertEqual(m.u16(entries, 0x1C), 1, "the structure BSP entry names tag 1")
        root = m.tag(2)["root"]
        self.assertEqual(m.tag_data[root - H:root - H + 2], b"\xAA\xBB")
        self.assertEqual([m.u32(root, 4), m.text(m.u32(root, 8)), m.u32(root, 12), m.u32(root, 16)],
                         [0x73627370, "levels\\a\\a", len("levels\\a\\a"), m.tag(1)["handle"]])
        count, elements = m.u32(root, 0x14), m.u32(root, 0x18)
        self.assertEqual(count, 2)
        self.assertEqual([m.u16(elements), m.u16(elements + 16)], [1, 2])
        self.assertEqual(m.u32(elements + 16, 4), m.tag(0)["handle"])
        inner_count, inner = m.u32(elements, 4), m.u32(elements, 8)
        self.assertEqual((inner_count, struct.unpack_from("<i", m.tag_data, inner - H)[0]), (1, -2))
        self.assertEqual(struct.unpack_from("<f", m.tag_data, root - H + 32)[0], 0.5)
        blob = m.u32(root, 36)
        self.assertEqual(self.data[blob:blob + 5], bytes([1, 2, 3, 4, 5]))

    def test_demo_layout(self):
        for engine, marks in ((6, (b"dehE", b"tofG")), (7, (b"daeh", b"toof"))):
            data = write({"name": "demo", "edition": "demo", "engine": engine, "game_type": 2,
                          "tags": [{"class": "scnr", "path": "a"}]})
            self.assertEqual((data[0x2C0:0x2C4], data[0x5F0:0x5F4]), marks)
            self.assertEqual(struct.unpack_from("<H", data, 2)[0], 2)
            self.assertEqual(struct.unpack_from("<I", data, 0x588)[0], engine)
            self.assertEqual(data[0x58C:0x591], b"demo\0")
            self.assertEqual(struct.unpack_from("<I", data, 0x5E8)[0], len(data))
            self.assertEqual((data[0:2], data[0x7FC:0x800]), (b"\0\0", b"\0\0\0\0"), "no common layout")
            self.assertEqual(MapFile(data, demo=True).tag(0)["path"], "a")


class FontTags(unittest.TestCase):
    """A font tag as the game's text routine and the framework's measuring read it."""

    def setUp(self):
        self.map = MapFile(write({"name": "f", "tags": [
            {"class": "font", "path": "ui\\small", "font": {"characters": "A \u00e9\u53e3", "scale": 2,
                                                              "widths": {"\u53e3": 15}, "descending": 3}},
            {"class": "bitm", "path": "after", "root": {"size": 4, "fields": [{"at": 0, "u32": "0x11223344"}]}}]}))
        self.root = self.map.tag(0)["root"]

    def character(self, index):
        at = self.map.u32(self.root, 0x80) + 20 * index
        values = struct.unpack_from("<HhhhhhHxxi", self.map.tag_data, at - H)
        return dict(zip(["code", "width", "bitmap_width", "bitmap_height", "origin_x", "origin_y", "index",
                         "pixels"], values))

    def test_heights_characters_and_pixels_where_the_game_reads_them(self):
        m = self.map
        self.assertEqual(struct.unpack_from("<hhh", m.tag_data, self.root - H + 4), (16, 3, 0))
        self.assertEqual(m.u32(self.root, 0x7C), 4)
        a, space, e, wide = (self.character(index) for index in range(4))
        self.assertEqual(a, {"code": 0x41, "width": 11, "bitmap_width": 10, "bitmap_height": 14, "origin_x": 0,
                             "origin_y": 14, "index": 0, "pixels": 0})
        self.assertEqual((space["code"], space["width"], space["bitmap_width"], space["bitmap_height"]),
                         (0x20, 11, 0, 0), "a blank glyph has no pixels")
        self.assertEqual((e["code"], e["pixels"]), (0xE9, 140))
        self.assertEqual((wide["code"], wide["width"], wide["pixels"]), (0x53E3, 15, 280))
        size, external, offset, pixels = struct.unpack_from("<IIII", m.tag_data, self.root - H + 0x88)
        self.assertEqual((size, external, offset), (420, 0, 0))
        glyph_a = m.tag_data[pixels - H:pixels - H + 140]
        self.assertEqual(list(glyph_a[0:10]), [0, 0, 255, 255, 255, 255, 255, 255, 0, 0], ".###. doubled")
        self.assertEqual(glyph_a[10:20], glyph_a[0:10], "each row twice")
        self.assertEqual(m.u32(m.tag(1)["root"]), 0x11223344, "the next tag lies after the pixels")
        self.assertGreaterEqual(m.tag(1)["root"], pixels + size)

    def test_fonts_that_cannot_be_written(self):
        cases = [
            ({"class": "bitm", "path": "x", "font": {}}, "a font tag that has no root or values"),
            ({"class": "font", "path": "x", "font": {}, "root": {"size": 4}}, "a font tag that has no root or values"),
            ({"class": "font", "path": "x", "font": {"characters": "\u00c0"}}, "no glyph for"),
            ({"class": "font", "path": "x", "font": {"characters": "aa"}}, "each character once"),
            ({"class": "font", "path": "x", "font": {"characters": "a", "widths": {"b": 1}}}, "characters of the font"),
            ({"class": "font", "path": "x", "font": {"scale": 0}}, "a scale of 1 to 16"),
        ]
        for tag, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(DescriptionError) as caught:
                    write({"name": "m", "tags": [tag]})
                self.assertIn(message, str(caught.exception))


class Patches(unittest.TestCase):
    def test_patches_land_where_they_name_and_come_last(self):
        base = {"name": "p", "tags": [{"class": "scnr", "path": "x"}, {"class": "bitm", "path": "y"}]}
        clean = MapFile(write(base))
        patched_data = write(dict(base, patches=[
            {"at": "header+0x7FC", "text": "fool"},
            {"at": "tag[1]+0x10", "u32": "L"},
            {"at": "path[0]", "u8": 0},
            {"at": "root[1]+4", "u16": "0xBEEF"},
            {"at": "tag_data+4", "u32": "handle[1]"},
            {"at": "header+0x14", "u32": "tag_data_end-H+1"}]))
        patched = MapFile(patched_data)
        self.assertEqual(patched_data[0x7FC:0x800], b"fool")
        self.assertEqual(patched.tag_data_size, clean.tag_data_size + 1)
        self.assertEqual(struct.unpack_from("<I", patched.tag_data, 40 + 32 + 16)[0], L)
        self.assertEqual(patched.text(clean.u32(H + 40, 0x10)), "", "tag 0's path")
        self.assertEqual(patched.u16(clean.tag(1)["root"], 4), 0xBEEF)
        self.assertEqual(patched.u32(H, 4), clean.tag(1)["handle"])

    def test_a_map_extends_another_of_its_set(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "set.json"
            path.write_text(json.dumps({"maps": [
                {"name": "base", "tags": [{"class": "scnr", "path": "x"}]},
                {"name": "more", "extends": "base", "more_tags": [{"class": "bitm", "path": "y"}],
                 "patches": [{"at": "header+0x7FC", "u32": 0}]},
                {"name": "most", "extends": "more", "more_tags": [{"class": "snd!", "path": "z"}]}]}))
            maps = {description.name: description for description in load_descriptions(path)}
        self.assertEqual([tag.path for tag in maps["most"].tags], [b"x", b"y", b"z"])
        self.assertEqual(len(maps["most"].patches), 1)
        self.assertEqual(len(maps["base"].patches), 0)


class RawData(unittest.TestCase):
    def test_a_data_field_locates_a_blob_read_from_the_data_directory(self):
        with tempfile.TemporaryDirectory() as folder:
            (Path(folder) / "samples.bin").write_bytes(bytes(range(7)))
            description = {"name": "d", "tags": [
                {"class": "snd!", "path": "s", "root": {"size": 24, "fields": [{"at": 4, "data": "samples"}]}}],
                "data": [{"label": "filler", "size": 3}, {"label": "samples", "file": "samples.bin"}]}
            data = build_map(parse_map(description, data_directory=folder))
        m = MapFile(data)
        root = m.tag(0)["root"]
        size, external, offset, pointer, unused = struct.unpack_from("<5I", m.tag_data, root - H + 4)
        self.assertEqual((size, external, pointer, unused), (7, 0, 0, 0))
        self.assertEqual(data[offset:offset + size], bytes(range(7)))

    def test_a_blob_file_stays_inside_the_data_directory(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [
                ({"label": "a", "file": "missing.bin"}, folder, "cannot read 'missing.bin'"),
                ({"label": "a", "file": "../outside.bin"}, folder, "inside the data directory"),
                ({"label": "a", "file": "/etc/hostname"}, folder, "inside the data directory"),
                ({"label": "a", "file": "samples.bin"}, None, "needs the writer's data directory"),
            ]
            for blob, directory, message in cases:
                with self.subTest(message=message, file=blob["file"]):
                    with self.assertRaises(DescriptionError) as caught:
                        parse_map({"name": "d", "tags": [], "data": [blob]}, data_directory=directory)
                    self.assertIn(message, str(caught.exception))


class Refusals(unittest.TestCase):
    def test_descriptions_that_cannot_be_written(self):
        scenario = {"class": "scnr", "path": "x"}
        cases = [
            ({"name": "m", "tagz": []}, "unknown keys"),
            ({"name": "m" * 32}, "1 to 31 characters"),
            ({"name": "m", "tags": [{"class": "bitmap", "path": "x"}]}, "one to four characters"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"size": 4, "fields": [{"at": 2, "u32": 1}]}}]},
             "lies outside"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"size": 8, "fields": [
                {"at": 0, "u32": 1}, {"at": 2, "u16": 1}]}}]}, "overlaps"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"fields": [{"at": 0, "u8": 256}]}}]},
             "does not fit u8"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"fields": [{"at": 0, "u32": "@nowhere"}]}}]},
             "unknown label"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"fields": [
                {"at": 0, "handle": {"class": "bipd", "path": "y"}}]}}]}, "no tag 'bipd' 'y'"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "structure_bsps": []}]}, "belong to a scenario"),
            ({"name": "m", "tags": [scenario], "patches": [{"at": "tag_data_end+4", "u32": 0}]}, "outside the map's tag data"),
            ({"name": "m", "tags": [scenario], "patches": [{"at": "file+0x7FFFFFF", "u8": 0}]}, "lie outside"),
            ({"name": "m", "tags": [scenario], "patches": [{"at": "root[0]+root[0]", "u8": 0}]}, "adds two positions"),
            ({"name": "m", "tags": [scenario], "patches": [{"at": "0x800", "u8": 0}]}, "names no place"),
            ({"name": "m", "scenario": "y", "tags": [scenario]}, "no scenario tag 'y'"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"size": 20, "fields": [
                {"at": 0, "data": "nowhere"}]}}]}, "unknown label"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"size": 20, "label": "r", "fields": [
                {"at": 0, "data": "r"}]}}]}, "is no blob of the file"),
            ({"name": "m", "tags": [{"class": "bitm", "path": "x", "root": {"size": 20, "fields": [
                {"at": 0, "data": "no label"}]}}]}, "names a blob by its label"),
        ]
        for description, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(DescriptionError) as caught:
                    write(description)
                self.assertIn(message, str(caught.exception))


class TagsFromTheDefinitions(unittest.TestCase):
    """A tag given by the values of its members, by Lua key, laid out where the tag definitions put them."""
    DESCRIPTION = {"name": "values", "scenario": "none", "tags": [
        {"class": "bitm", "path": "ui\\cursor", "values": {
            "type": "sprites", "flags": ["uniform_sprite_sequences", "half_hud_scale"], "bumpHeight": 0.5,
            "spriteSpacing": 7,
            "processedPixelData": {"hex": "00112233", "external": 1, "file_offset": "0x800"},
            "compressedColorPlateData": {"size": 9, "file_offset": 4},
            "bitmapGroupSequence": [{"name": "frames", "sprites": [{"bitmapIndex": 1}, {"bitmapIndex": 2}]}],
            "bitmapData": [{"bitmapClass": "bitm", "width": 64, "bitmapTagHandle": 1},
                           {"bitmapTagHandle": "none", "registrationPoint": [-3, 4]}]}},
        {"class": "tagc", "path": "ui\\all", "values": {"tags": [
            {"reference": 0}, {"reference": {"tag": {"class": "bitm", "path": "ui\\cursor"}, "handle": "none"}}, {}]}},
        {"class": "colo", "path": "ui\\broken", "values": {"colors": {"count": 3, "elements": 0}}},
    ]}

    def setUp(self):
        self.map = MapFile(write(self.DESCRIPTION))

    def test_values_by_key_at_their_offsets(self):
        m = self.map
        bitmap = m.tag(0)["root"]
        self.assertEqual(m.tag(0)["root"] + 108, m.u32(bitmap, 0x30 + 12), "the blob's bytes follow the root")
        self.assertEqual([m.u16(bitmap, 0), m.u16(bitmap, 6), m.u16(bitmap, 0x50)], [3, 0b10100, 7])
        self.assertEqual(struct.unpack_from("<f", m.tag_data, bitmap - H + 0x10)[0], 0.5)
        self.assertEqual([m.u32(bitmap, 0x30 + 4 * k) for k in range(3)], [4, 1, 0x800])
        pixels = m.u32(bitmap, 0x30 + 12)
        self.assertEqual(m.tag_data[pixels - H:pixels - H + 4], bytes.fromhex("00112233"))
        self.assertEqual([m.u32(bitmap, 0x1C + 4 * k) for k in range(4)], [9, 0, 4, 0], "no bytes in memory")
        sequences = m.u32(bitmap, 0x58)
        self.assertEqual(m.u32(bitmap, 0x54), 1)
        self.assertEqual(m.text(sequences), "frames")
        self.assertEqual((m.u32(sequences, 0x34), m.u16(m.u32(sequences, 0x38), 32)), (2, 2), "32-byte sprites")
        data = m.u32(bitmap, 0x64)
        self.assertEqual([m.u32(bitmap, 0x60), m.u32(data), m.u16(data, 4)], [2, 0x6269746D, 64])
        self.assertEqual([m.u32(data, 0x20), m.u32(data + 48, 0x20)], [m.tag(1)["handle"], 0xFFFFFFFF])
        self.assertEqual(struct.unpack_from("<hh", m.tag_data, data + 48 - H + 0x10), (-3, 4))

    def test_references_and_blocks_that_break_the_rules(self):
        m = self.map
        tags = m.u32(m.tag(1)["root"], 4)
        self.assertEqual([m.u32(tags, 4 * k) for k in (0, 2, 3)], [0x6269746D, len("ui\\cursor"), m.tag(0)["handle"]])
        self.assertEqual(m.text(m.u32(tags, 4)), "ui\\cursor")
        self.assertEqual([m.u32(tags + 16, 4 * k) for k in range(4)],
                         [0x6269746D, m.u32(tags, 4), len("ui\\cursor"), 0xFFFFFFFF], "another handle")
        self.assertEqual([m.u32(tags + 32, 4 * k) for k in range(4)], [0xFFFFFFFF, 0, 0, 0xFFFFFFFF],
                         "a reference left out refers to no tag")
        self.assertEqual([m.u32(m.tag(2)["root"], 4 * k) for k in range(2)], [3, 0])

    def test_values_that_the_definitions_refuse(self):
        cases = [
            ({"class": "bitm", "path": "x", "values": {"bumpiness": 1}}, "Bitmap has no member 'bumpiness'"),
            ({"class": "bitm", "path": "x", "values": {"type": "pictures"}}, "'pictures' is no name of BitmapType"),
            ({"class": "bitm", "path": "x", "values": {"flags": ["shiny"]}}, "'shiny' is no name of BitmapFlags"),
            ({"class": "bitm", "path": "x", "values": {"bitmapGroupSequence": [{"name": "n" * 32}]}},
             "at most 31 characters"),
            ({"class": "bitm", "path": "x", "values": {"bitmapData": {"width": 1}}}, "bitmapData: a block is"),
            ({"class": "bitm", "path": "x", "values": {"bitmapData": [{"registrationPoint": [1]}]}},
             "a Point2DInt is a list of 2 numbers"),
            ({"class": "bitm", "path": "x", "values": {"processedPixelData": {"hex": "00", "size": 1}}},
             "a data blob is"),
            ({"class": "boom", "path": "x", "values": {}}, "class 'boom' has no root structure"),
            ({"class": "bitm", "path": "x", "values": {}, "root": None}, "a root or values, not both"),
            ({"class": "tagc", "path": "x", "values": {"tags": [{"reference": {"tag": 7, "handle": 1}}]}},
             "no tag 7 in the map"),
        ]
        for tag, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(DescriptionError) as caught:
                    write({"name": "m", "tags": [tag]})
                self.assertIn(message, str(caught.exception))


class Generators(unittest.TestCase):
    def test_bulk_maps_have_their_tag_count_with_paths_of_their_own(self):
        data = MapFile(build_map(parse_map(bulk_map(1000))))
        self.assertEqual(data.u32(H, 0xC), 1000)
        paths = {(data.tag(index)["class"], data.tag(index)["path"]) for index in range(1000)}
        self.assertEqual(len(paths), 1000)

    def test_every_class_maps_hold_each_class_and_are_the_same_for_a_seed(self):
        first = build_map(parse_map(every_class_map(3, 2)))
        self.assertEqual(first, build_map(parse_map(every_class_map(3, 2))))
        data = MapFile(first)
        classes = [data.tag(index)["class"] for index in range(data.u32(H, 0xC))]
        self.assertEqual(len(classes), 2 * 82)
        self.assertEqual(classes.count("Soul"), 2)
        self.assertEqual(data.u32(H, 4), 0xFFFFFFFF, "no scenario")

    def test_random_maps_are_the_same_for_a_seed(self):
        first = [build_map(parse_map(item)) for item in random_maps(7, 20)]
        second = [build_map(parse_map(item)) for item in random_maps(7, 20)]
        self.assertEqual(first, second)
        self.assertNotEqual(first, [build_map(parse_map(item)) for item in random_maps(8, 20)])


if __name__ == "__main__":
    unittest.main()
