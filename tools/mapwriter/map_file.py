"""Lays a map description out and writes the map file's bytes.

The file: the 2048-byte header, the tag data, then the model data and the raw data blobs (sounds,
bitmaps), each on a 16-byte boundary. The tag data, at its address H: the 40-byte tag data header, the tag array (32
bytes a tag), the tags' paths (zero-terminated, in tag order), then each tag's root structure followed
by its blocks and the bytes of its data blobs, depth first (4-byte aligned). Every address inside the
tag data is absolute.
"""
import binascii
import struct

from .description import (INTEGER_KINDS, TAG_DATA_REGION_SIZE, DataBlob, DescriptionError, Expression,
                          class_code)

HEADER_SIZE = 0x800
TAG_DATA_HEADER_SIZE = 40
TAG_SIZE = 32
NONE = 0xFFFFFFFF
HEAD, FOOT = 0x68656164, 0x666F6F74            # "head", "foot"
DEMO_HEAD, DEMO_FOOT = 0x45686564, 0x47666F74  # "Ehed", "Gfot": the demo engine's own marks
TAGS_MARK = 0x74616773                         # "tags"
DEFAULT_ID_BASE = 0xE174


def _align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


class Layout:
    """Where everything of a map goes: file offsets, tag data addresses, labels, handles."""

    def __init__(self, description):
        self.description = description
        self.base = description.tag_data_address
        tags = description.tags
        self.labels = {}  # label -> ("address" | "file", position, size)

        self.tag_data_offset = HEADER_SIZE
        self._cursor = TAG_DATA_HEADER_SIZE + TAG_SIZE * len(tags)
        self.path_addresses = []
        for tag in tags:
            self.path_addresses.append(self.base + self._cursor)
            self._cursor += len(tag.path) + 1
        self._cursor = _align(self._cursor, 4)
        self.placed = []          # (address, structure)
        self.block_addresses = {}  # id(block) -> address of its first element
        self.root_addresses = [None if tag.root is None else self._place(tag.root) for tag in tags]
        self.tag_data_size = _align(self._cursor, 4) + description.tag_data_padding

        self.model_data_offset = _align(self.tag_data_offset + self.tag_data_size, 16)
        cursor = self.model_data_offset + len(description.model_data.content)
        self.blob_offsets = []
        for blob in description.data:
            cursor = _align(cursor, 16)
            self.blob_offsets.append(cursor)
            self._label(blob.label, "file", cursor, len(blob.content))
            cursor += len(blob.content)
        self.file_size = cursor
        self.handles = [self._handle(index) for index in range(len(tags))]

    def _label(self, label, space, position, size):
        if label is None:
            return
        if label in self.labels:
            raise DescriptionError(f"map {self.description.name}: label {label!r} given twice")
        self.labels[label] = (space, position, size)

    def _place(self, structure):
        address = self.base + self._cursor
        self._cursor += _align(structure.size, 4)
        self._record(address, structure)
        self._place_blocks(structure)
        return address

    def _record(self, address, structure):
        self.placed.append((address, structure))
        self._label(structure.label, "address", address, structure.size)

    def _place_blocks(self, structure):
        # A data field that names a blob of the file has nothing to place in the tag data.
        blocks = [entry.value for entry in structure.fields
                  if entry.kind == "block" or (entry.kind == "data" and isinstance(entry.value, DataBlob))]
        for block in blocks:
            if isinstance(block, DataBlob):
                self.block_addresses[id(block)] = self.base + self._cursor
                self._record(self.base + self._cursor, block.content)
                self._cursor += _align(block.content.size, 4)
                continue
            if not block.elements:
                self.block_addresses[id(block)] = 0
                continue
            first = self.base + self._cursor
            self._cursor += _align(block.element_size * len(block.elements), 4)
            self.block_addresses[id(block)] = first
            for index, element in enumerate(block.elements):
                self._record(first + index * block.element_size, element)
        for block in blocks:
            for element in getattr(block, "elements", ()):
                self._place_blocks(element)

    def _handle(self, index):
        tag = self.description.tags[index]
        if tag.handle is not None:
            return self.evaluate(tag.handle, f"tags[{index}].handle") & NONE
        return (((DEFAULT_ID_BASE + index) & 0xFFFF) << 16) | index

    def tag_index(self, reference, where):
        tags = self.description.tags
        if reference.index is not None:
            if not 0 <= reference.index < len(tags):
                raise DescriptionError(f"{where}: no tag {reference.index}")
            return reference.index
        for index, tag in enumerate(tags):
            if tag.classes[0] == reference.tag_class and tag.path == reference.path:
                return index
        code = reference.tag_class.to_bytes(4, "big").decode("latin-1")
        raise DescriptionError(f"{where}: no tag {code!r} {reference.path.decode('latin-1')!r}")

    def scenario_handle(self):
        scenario, tags = self.description.scenario, self.description.tags
        scnr = class_code("scnr", "scenario")
        if scenario == "none":
            return NONE
        if scenario is None:
            return next((self.handles[i] for i, tag in enumerate(tags) if tag.classes[0] == scnr), NONE)
        if isinstance(scenario, int):
            if not 0 <= scenario < len(tags):
                raise DescriptionError(f"map {self.description.name}: no scenario tag {scenario}")
            return self.handles[scenario]
        for index, tag in enumerate(tags):
            if tag.classes[0] == scnr and tag.path == scenario.encode("latin-1"):
                return self.handles[index]
        raise DescriptionError(f"map {self.description.name}: no scenario tag {scenario!r}")

    def symbol(self, term, where):
        """A symbol's (space, value): space "address" (in tag data), "file" (a file offset) or "number"."""
        tags = self.description.tags
        if term == "H":
            return "number", self.base
        if term == "L":
            return "number", self.base + TAG_DATA_REGION_SIZE
        if term == "tag_data_end":
            return "address", self.base + self.tag_data_size
        if term in ("header", "file"):
            return "file", 0
        if term == "tag_data":
            return "address", self.base
        if term == "model_data":
            return "file", self.model_data_offset
        if term[0] in "@#":
            if term[1:] not in self.labels:
                raise DescriptionError(f"{where}: unknown label {term[1:]!r}")
            space, position, size = self.labels[term[1:]]
            return (space, position) if term[0] == "@" else ("number", size)
        if "[" in term:
            name, index = term[:-1].split("[")
            index = int(index)
            if not 0 <= index < len(tags):
                raise DescriptionError(f"{where}: no tag {index}")
            if name == "tag":
                return "address", self.base + TAG_DATA_HEADER_SIZE + TAG_SIZE * index
            if name == "path":
                return "address", self.path_addresses[index]
            if name == "root":
                if self.root_addresses[index] is None:
                    raise DescriptionError(f"{where}: tag {index} has no root structure")
                return "address", self.root_addresses[index]
            if name == "handle":
                return "number", self.handles[index]
        raise DescriptionError(f"{where}: unknown symbol {term!r}")

    def _sum(self, expression, where):
        space, total = "number", 0
        for sign, term in expression.terms():
            if isinstance(term, int):
                total += sign * term
                continue
            term_space, value = self.symbol(term, where)
            if term_space != "number":
                if space != "number" or sign < 0:
                    raise DescriptionError(f"{where}: {expression.text!r} adds two positions")
                space = term_space
            total += sign * value
        return space, total

    def evaluate(self, expression, where):
        """The value of an expression, as a number."""
        return self._sum(expression, where)[1]

    def file_offset(self, location, where):
        """The file offset of a patch's location."""
        space, value = self._sum(Expression(location), where)
        if space == "address":
            if not self.base <= value <= self.base + self.tag_data_size:
                raise DescriptionError(f"{where}: 0x{value:08X} lies outside the map's tag data")
            value = self.tag_data_offset + value - self.base
        elif space != "file":
            raise DescriptionError(f"{where}: {location!r} names no place in the file")
        return value


def _pack_value(buffer, offset, kind, value, layout, where, size=None):
    """Writes a value of a plain kind (integers, f32, bytes, text) at `offset` of `buffer`."""
    if kind in INTEGER_KINDS:
        form, width = INTEGER_KINDS[kind]
    elif kind == "f32":
        form, width = "<f", 4
    else:
        value = value if size is None else value.ljust(size, b"\0")
        width = len(value)
    if offset < 0 or offset + width > len(buffer):
        raise DescriptionError(f"{where}: {width} bytes at 0x{offset:X} lie outside the {len(buffer)} bytes")
    if kind in INTEGER_KINDS:
        number = layout.evaluate(value, where)
        bits = 8 * width
        low = -(1 << (bits - 1))
        high = (1 << bits) if kind.startswith("u") else (1 << (bits - 1))
        if not low <= number < high:
            raise DescriptionError(f"{where}: {number} does not fit {kind}")
        struct.pack_into(form, buffer, offset, number & ((1 << bits) - 1) if kind.startswith("u") else number)
    elif kind == "f32":
        struct.pack_into(form, buffer, offset, value)
    else:
        buffer[offset:offset + width] = value


def _write_structure(data, layout, address, structure, where):
    at = address - layout.base
    data[at:at + len(structure.initial)] = structure.initial
    tags = layout.description.tags
    for entry in structure.fields:
        offset = at + entry.offset
        field_where = f"{where} field at 0x{entry.offset:X}"
        if entry.kind == "handle":
            struct.pack_into("<I", data, offset, layout.handles[layout.tag_index(entry.value, field_where)])
        elif entry.kind == "dependency":
            if entry.value is None:
                struct.pack_into("<IIII", data, offset, NONE, 0, 0, NONE)
            else:
                index = layout.tag_index(entry.value, field_where)
                struct.pack_into("<IIII", data, offset, tags[index].classes[0], layout.path_addresses[index],
                                 len(tags[index].path), layout.handles[index])
        elif entry.kind == "block":
            block = entry.value
            struct.pack_into("<III", data, offset, len(block.elements), layout.block_addresses[id(block)], 0)
        elif entry.kind == "data":
            if isinstance(entry.value, str):
                space, position = layout.symbol("@" + entry.value, field_where)
                if space != "file":
                    raise DescriptionError(f"{field_where}: {entry.value!r} is no blob of the file")
                size = layout.symbol("#" + entry.value, field_where)[1]
                struct.pack_into("<5I", data, offset, size, 0, position, 0, 0)
            else:
                blob = entry.value
                struct.pack_into("<IIIII", data, offset, blob.content.size,
                                 layout.evaluate(blob.external, field_where) & NONE,
                                 layout.evaluate(blob.file_offset, field_where) & NONE,
                                 layout.block_addresses[id(blob)], 0)
        else:
            _pack_value(data, offset, entry.kind, entry.value, layout, field_where, entry.size)


def _tag_data(layout):
    description = layout.description
    data = bytearray(layout.tag_data_size)
    model_parts = description.model_parts
    struct.pack_into("<10I", data, 0, layout.base + TAG_DATA_HEADER_SIZE, layout.scenario_handle(), 0,
                     len(description.tags), model_parts, layout.model_data_offset, model_parts,
                     description.vertex_size, len(description.model_data.content), TAGS_MARK)
    for index, tag in enumerate(description.tags):
        root = layout.root_addresses[index]
        struct.pack_into("<8I", data, TAG_DATA_HEADER_SIZE + TAG_SIZE * index, *tag.classes, layout.handles[index],
                         layout.path_addresses[index], NONE if root is None else root, tag.indexed & NONE, 0)
        at = layout.path_addresses[index] - layout.base
        data[at:at + len(tag.path)] = tag.path
    for address, structure in layout.placed:
        _write_structure(data, layout, address, structure, f"map {description.name} structure at 0x{address:08X}")
    return data


def _text_field(text, size=32):
    return text.encode("latin-1").ljust(size, b"\0")[:size]


def _write_header(file, layout, crc):
    description = layout.description
    if description.edition == "demo":
        demo_marks = description.engine == 6
        struct.pack_into("<H", file, 0x002, description.game_type)
        struct.pack_into("<II", file, 0x2C0, DEMO_HEAD if demo_marks else HEAD, layout.tag_data_size)
        file[0x2C8:0x2E8] = _text_field(description.build)
        struct.pack_into("<I", file, 0x588, description.engine & NONE)
        file[0x58C:0x5AC] = _text_field(description.name)
        struct.pack_into("<I", file, 0x5B0, crc)
        struct.pack_into("<III", file, 0x5E8, layout.file_size, layout.tag_data_offset,
                         DEMO_FOOT if demo_marks else FOOT)
    else:
        struct.pack_into("<III", file, 0x000, HEAD, description.engine & NONE, layout.file_size)
        struct.pack_into("<II", file, 0x010, layout.tag_data_offset, layout.tag_data_size)
        file[0x020:0x040] = _text_field(description.name)
        file[0x040:0x060] = _text_field(description.build)
        struct.pack_into("<H", file, 0x060, description.game_type)
        struct.pack_into("<I", file, 0x064, crc)
        struct.pack_into("<I", file, 0x7FC, FOOT)


def build_map(description):
    """The bytes of the map file that `description` (a MapDescription) describes."""
    if not 0 <= description.game_type <= 0xFFFF:
        raise DescriptionError(f"map {description.name}: the game type is 16 bits")
    layout = Layout(description)
    file = bytearray(layout.file_size)
    for offset, blob in zip(layout.blob_offsets, description.data):
        file[offset:offset + len(blob.content)] = blob.content
    model = description.model_data.content
    file[layout.model_data_offset:layout.model_data_offset + len(model)] = model
    file[layout.tag_data_offset:layout.tag_data_offset + layout.tag_data_size] = _tag_data(layout)
    _write_header(file, layout, binascii.crc32(file[HEADER_SIZE:]))
    for index, patch in enumerate(description.patches):
        where = f"map {description.name} patches[{index}]"
        _pack_value(file, layout.file_offset(patch.at, where), patch.kind, patch.value, layout, where)
    return bytes(file)
