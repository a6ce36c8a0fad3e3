"""The loaded tag definitions: every structure, flag set, enumeration and tag class of the tag
definition file, with the sizes and signs that the member kinds imply.

The file is JSON with one record a line; every error names the file and the line of its record.
"""
import json
import re
from dataclasses import dataclass, field
from pathlib import Path

# Scalar kinds: size in bytes and whether they are signed; "float" is a 32-bit IEEE float.
SCALARS = {
    "float": (4, True), "int8": (1, True), "uint8": (1, False), "int16": (2, True),
    "uint16": (2, False), "int32": (4, True), "uint32": (4, False),
}

# Kinds of a fixed size that are not scalars. The first four hold what the tag walkers visit.
FIXED_KINDS = {
    "block": 12,            # TagReflexive: count, address of element 0, one unused word
    "TagDependency": 16,    # class, path address, path size, tag handle
    "TagDataOffset": 20,    # size, external, file offset, address of the bytes, one unused word
    "ResourceHandle": 4,    # a tag handle outside a dependency
    "TagString": 32,
    "TagClassInt": 4,
    "enum": 2,
    "matrix": 36,           # three rows of three floats
    "float_bounds": 8,      # lower and upper float; a write needs both
    "angle_bounds": 8,      # lower and upper float; a write may leave either unchanged
    "int16_bounds": 4,
}

# The members that the tag walkers act on, by kind.
WALKED_KINDS = ("block", "TagDependency", "TagDataOffset", "ResourceHandle")

# Kinds that Lua can only read: their proxies write their own parts.
COMPOSITE_KINDS = {"flags", "struct", "block", "TagDependency", "TagDataOffset", "ResourceHandle"}

FLAG_WIDTHS = (8, 16, 32)


class DefinitionError(Exception):
    """A fault of the definition file, at a line of it."""

    def __init__(self, line, message):
        super().__init__(message)
        self.line = line
        self.message = message


@dataclass
class Member:
    key: str
    offset: int
    kind: str
    settable: bool
    line: int
    type: str = None            # enumeration, flag set, structure or block element type
    element_size: int = None    # blocks: the distance between elements
    of: str = None              # arrays: the scalar kind of the elements
    count: int = None           # arrays: the number of elements
    size: int = 0               # bytes, filled in by the model


@dataclass
class Structure:
    name: str
    size: int
    line: int
    base: str = None
    members: list = field(default_factory=list)


@dataclass
class FlagSet:
    name: str
    width: int
    bits: list
    line: int


@dataclass
class Enumeration:
    name: str
    values: list
    line: int


@dataclass
class TagClass:
    code: str
    root: str
    walkers: list
    line: int


class TagDefinitions:
    """The whole file, with lookups by name. `line_of` gives a record's line for messages."""

    def __init__(self, path, text=None):
        self.path = Path(path)
        self.text = self.path.read_text(encoding="utf-8") if text is None else text
        self.lines = self.text.split("\n")
        try:
            data = json.loads(self.text)
        except json.JSONDecodeError as error:
            raise DefinitionError(error.lineno, f"not valid JSON: {error.msg}") from None
        self._cursor = 0
        self.value_types = dict(data.get("value_types", {}))
        self.enumerations = [self._enumeration(e) for e in data.get("enumerations", [])]
        self.flag_sets = [self._flag_set(f) for f in data.get("flag_sets", [])]
        self.structures = [self._structure(s) for s in data.get("structures", [])]
        self.classes = [self._tag_class(c) for c in data.get("classes", [])]
        self.enumeration = {e.name: e for e in self.enumerations}
        self.flag_set = {f.name: f for f in self.flag_sets}
        self.structure = {s.name: s for s in self.structures}

    # -- reading ---------------------------------------------------------------------------------------

    def _find_line(self, needle):
        """The line of the next record that holds `needle`, searched from the previous record on, so
        that records are found in file order."""
        for index in range(self._cursor, len(self.lines)):
            if needle in self.lines[index]:
                self._cursor = index
                return index + 1
        return self._cursor + 1

    def _enumeration(self, record):
        line = self._find_line(f'"name": {json.dumps(record.get("name"))}')
        name = _text(record, "name", line)
        return Enumeration(name, _texts(record, "values", line, f"enumeration {name}"), line)

    def _flag_set(self, record):
        line = self._find_line(f'"name": {json.dumps(record.get("name"))}')
        name = _text(record, "name", line)
        bits = _texts(record, "bits", line, f"flag set {name}")
        width = record.get("width")
        if width not in FLAG_WIDTHS:
            raise DefinitionError(line, f"flag set {name}: width {width!r} is not 8, 16 or 32")
        return FlagSet(name, width, bits, line)

    def _structure(self, record):
        line = self._find_line(f'"name": {json.dumps(record.get("name"))}')
        name = _text(record, "name", line)
        size = record.get("size")
        if not isinstance(size, int) or size <= 0:
            raise DefinitionError(line, f"structure {name}: size {size!r} is not a positive number")
        structure = Structure(name, size, line, record.get("base"))
        for m in record.get("members", []):
            structure.members.append(self._member(name, m))
        return structure

    def _member(self, structure, record):
        key = record.get("key")
        line = self._find_line(f'"key": {json.dumps(key)}')
        where = f"{structure}.{key}"
        if not isinstance(key, str) or not key:
            raise DefinitionError(line, f"{structure}: a member without a key")
        offset_text = record.get("offset")
        if not isinstance(offset_text, str) or not re.fullmatch(r"0x[0-9A-F]+", offset_text):
            raise DefinitionError(line, f"{where}: offset {offset_text!r} is not upper-case hexadecimal 0x...")
        settable = record.get("set")
        if not isinstance(settable, bool):
            raise DefinitionError(line, f"{where}: set must be true or false")
        kind = _text(record, "kind", line)
        member = Member(key, int(offset_text, 16), kind, settable, line, record.get("type"),
                        record.get("element_size"), record.get("of"), record.get("count"))
        needs_type = kind in ("enum", "flags", "struct", "block")
        if needs_type != isinstance(member.type, str):
            raise DefinitionError(line, f"{where}: kind {kind} " +
                                  ("names its type" if needs_type else "has no type"))
        if (kind == "block") != isinstance(member.element_size, int):
            raise DefinitionError(line, f"{where}: only a block has an element size, and every block has one")
        if kind == "array":
            if member.of not in SCALARS or not isinstance(member.count, int) or member.count < 1:
                raise DefinitionError(line, f"{where}: an array needs a scalar kind and a count")
        elif member.of is not None or member.count is not None:
            raise DefinitionError(line, f"{where}: only an array has 'of' and 'count'")
        return member

    def _tag_class(self, record):
        line = self._find_line(f'"code": {json.dumps(record.get("code"))}')
        code = _text(record, "code", line)
        walkers = record.get("walkers")
        if not isinstance(walkers, list):
            raise DefinitionError(line, f"class {code}: walkers must be a list")
        return TagClass(code, _text(record, "root", line), walkers, line)

    # -- sizes -----------------------------------------------------------------------------------------

    def member_size(self, member):
        """The member's size in bytes, or None when its kind or type is unknown."""
        kind = member.kind
        if kind in SCALARS:
            return SCALARS[kind][0]
        if kind in FIXED_KINDS:
            return FIXED_KINDS[kind]
        if kind in self.value_types:
            return self.value_types[kind]
        if kind == "array":
            return SCALARS[member.of][0] * member.count
        if kind == "flags" and member.type in self.flag_set:
            return self.flag_set[member.type].width // 8
        if kind == "struct" and member.type in self.structure:
            return self.structure[member.type].size
        return None

    def base_chain(self, structure):
        """The structure's bases, nearest first."""
        chain = []
        seen = {structure.name}
        while structure.base is not None:
            base = self.structure.get(structure.base)
            if base is None or base.name in seen:
                break
            chain.append(base)
            seen.add(base.name)
            structure = base
        return chain

    def all_members(self, structure):
        """The members of the structure and of its bases, in rising offset order."""
        members = []
        for s in reversed([structure] + self.base_chain(structure)):
            members.extend(s.members)
        return sorted(members, key=lambda m: m.offset)


def _text(record, name, line):
    value = record.get(name)
    if not isinstance(value, str) or not value:
        raise DefinitionError(line, f"a record without its {name}")
    return value


def _texts(record, name, line, what):
    texts = record.get(name)
    if not isinstance(texts, list) or not all(isinstance(t, str) for t in texts):
        raise DefinitionError(line, f"{what}: {name} must be a list of texts")
    return texts


def snake_name(type_name):
    """The snake form of a type name: an underscore before every capital but the first, all in
    lower case (UIWidgetDefinitionFlags gives u_i_widget_definition_flags)."""
    return type_name[0].lower() + "".join("_" + c.lower() if c.isupper() else c for c in type_name[1:])


def class_value(code):
    """A class code as the game's 32-bit number: the first character in the high byte."""
    value = 0
    for ch in code:
        value = value << 8 | ord(ch)
    return value


def load(path, text=None):
    definitions = TagDefinitions(path, text)
    for structure in definitions.structures:
        for member in structure.members:
            member.size = definitions.member_size(member) or 0
    return definitions
