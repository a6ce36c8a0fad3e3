#!/usr/bin/env python3
"""Reads and checks the engine record definitions (src/engine/engine_records.def).

    engine_records.py DEFINITIONS

Run as a program it checks the file and prints every fault it finds, one a line with the file and line
number (exit code 1), or nothing (exit code 0). The generators import `load`, which returns the checked
model: the enumerations, the enumerations of the tag definitions and the records in the order of the
file. The format is described at the top of the definition file.

What is checked: the grammar of every line; names (records, enumerations, enumerators, members, Lua keys,
push functions) defined once; every type known; every member inside its record, aligned to its type
and clear of the others (two Lua views of one member are given by `also` and `view`, which lie over
members); a derived record's own members at its base's size or beyond, the base defined earlier; bits
inside their member and clear of each other; every read and write rule one of the known rules, with
its arguments, and fit for the type it reads or writes; enumeration values that fit their width,
values and strings listed once.
"""
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

SCALARS = {
    # name: (size, signed, kind)
    "i8": (1, True, "integer"),
    "u8": (1, False, "integer"),
    "i16": (2, True, "integer"),
    "u16": (2, False, "integer"),
    "i32": (4, True, "integer"),
    "u32": (4, False, "integer"),
    "f32": (4, True, "float"),
    "bool8": (1, False, "bool8"),
    "handle": (4, False, "handle"),
    "tag_class": (4, False, "tag_class"),
    "char": (1, True, "char"),
    "text*": (4, False, "text_pointer"),
    "data*": (4, False, "data_pointer"),
}
WIDTHS = {"u8": 1, "u16": 2, "u32": 4, "i32": 4}
CHECK_VALUE_KINDS = {"boolean", "integer", "number", "table"}

# Rules: the number of quoted texts they take after an optional enumeration name, and the kinds of
# member they can read or write ("bit" and "bits" are a single bit and a range of bits).
INTEGERS = {"integer"}
READ_RULES = {
    "number": {"float"},
    "integer": INTEGERS,
    "integer_or_nil": INTEGERS | {"data_pointer"},
    "boolean": INTEGERS | {"bool8"},
    "one": INTEGERS,
    "bit": {"bit"},
    "bit_integer": {"bits"},
    "handle": {"handle"},
    "class": {"tag_class"},
    "enum": {"enum"},
    "proxy": {"record"},
    "proxies": {"record_array"},
    "array": {"scalar_array"},
    "text": {"text"},
    "text_at": {"text_pointer"},
    "path": {"text_pointer"},
    "record_at": {"record_pointer"},
    "address": {"data_pointer", "text_pointer"},
}
ANY = {"float", "integer", "bool8", "handle", "tag_class", "enum", "record", "record_array", "scalar_array", "text",
       "text_pointer", "data_pointer", "record_pointer", "bit", "bits"}
WRITE_RULES = {
    # name: (texts, kinds)
    "read_only": (0, ANY),
    "unsupported": (0, ANY),
    "number": (0, {"float"}),
    "unit_interval": (1, {"float"}),
    "integer": (0, INTEGERS | {"data_pointer"}),
    "integer_to_u16": (0, {"integer32"}),
    "integer_to_i16": (0, {"integer32"}),
    "integer_only": (1, INTEGERS),
    "float_to_i16": (0, {"integer16"}),
    "boolean": (1, INTEGERS | {"bool8"}),
    "truth": (0, INTEGERS | {"bool8"}),
    "bit": (0, {"bit"}),
    "boolean_bit": (1, {"bit"}),
    "lowest_bit": (0, {"bit"}),
    "flag_from_integer": (0, {"bits"}),
    "handle": (0, {"handle"}),
    "class": (1, {"tag_class"}),
    "path": (2, {"text_pointer"}),
    "enum": (None, {"enum"}),
    "array": (1, {"scalar_array"}),
    "array_to_i16": (1, {"integer32_array"}),
    "record_at": (1, {"record_pointer"}),
}

NAME = re.compile(r"[A-Z][A-Za-z0-9]*(::[A-Z][A-Za-z0-9]*)?$")
MEMBER = re.compile(r"[a-z][a-z0-9_]*$")
KEY = re.compile(r"[A-Za-z_][A-Za-z0-9_]*$")
PUSH = re.compile(r"lua_push_meta_(engine|event)_[a-z0-9_]+$")
STEM = re.compile(r"[a-z][a-z0-9_]*$")
ENUMERATOR = re.compile(r"[A-Z][A-Z0-9_]*$")
RULE = re.compile(r"([a-z_0-9]+)(?:\((.*)\))?$")
TOKEN = re.compile(r'[a-z_0-9]+\((?:"[^"]*"|[^")])*\)|"[^"]*"|\S+')


class DefinitionError(Exception):
    pass


@dataclass
class Rule:
    name: str
    enum: str | None = None
    texts: list = field(default_factory=list)

    def __str__(self):
        arguments = ([self.enum] if self.enum else []) + [f'"{text}"' for text in self.texts]
        return self.name + (f"({', '.join(arguments)})" if arguments else "")


@dataclass
class Enum:
    name: str
    width: str
    prefix: str
    stem: str
    fallback: str
    error: str | None
    extern: bool
    where: str
    header: str | None = None  # the public header that declares an extern enumeration
    values: list = field(default_factory=list)  # (value, string, enumerator)


@dataclass
class TagEnum:
    name: str
    width: str
    stem: str
    where: str


@dataclass
class Type:
    """A member's type: `base` is a scalar name, a record name, an enumeration name or RECORD* for a
    pointer; `count` is the number of elements of an array, else None."""
    base: str
    count: int | None
    size: int = 0
    alignment: int = 1
    kind: str = ""  # a kind of SCALARS, or "record", "enum", "record_pointer"

    def __str__(self):
        return self.base + (f"[{self.count}]" if self.count is not None else "")


@dataclass
class Bit:
    first: int
    last: int
    name: str
    where: str


@dataclass
class Member:
    offset: int
    name: str
    type: Type
    where: str
    bits: list = field(default_factory=list)


@dataclass
class Key:
    key: object  # a str, or an int for `key_kind index`
    offset: int
    type: Type
    member: Member | None
    bit: Bit | None
    read: Rule
    write: Rule
    where: str


@dataclass
class Record:
    name: str
    size: int
    base: str | None
    namespace: str
    flags: str | None
    push: str
    where: str
    doc: str | None = None
    cpp: list = field(default_factory=list)
    index_key_type: str = "Invalid key type"
    newindex_key_type: str = "Invalid key type"  # or the word checklstring
    key_kind: tuple | None = None  # ("index", error text)
    check_value: tuple | None = None  # (kind, error text, keys exempt)
    members: list = field(default_factory=list)
    keys: list = field(default_factory=list)

    @property
    def cpp_name(self):
        return self.name.split("::")[-1]

    @property
    def outer(self):
        return self.name.split("::")[0] if "::" in self.name else None


@dataclass
class Definitions:
    enums: dict
    tag_enums: dict
    records: dict  # in the order of the file


def number(text):
    return int(text, 16) if text.lower().startswith(("0x", "-0x")) else int(text, 10)


def quoted(token):
    return token.startswith('"') and token.endswith('"') and len(token) >= 2


def unquote(token, where, what):
    if not quoted(token):
        raise DefinitionError(f"{where}: {what} must be a quoted text, found {token}")
    return token[1:-1]


def parse_rule(token, where):
    match = RULE.match(token)
    if not match:
        raise DefinitionError(f"{where}: {token!r} is not a rule")
    rule = Rule(match.group(1))
    if match.group(2) is not None:
        for argument in (part.strip() for part in re.findall(r'"[^"]*"|[^,]+', match.group(2))):
            if quoted(argument):
                rule.texts.append(argument[1:-1])
            elif not rule.texts and rule.enum is None and NAME.match(argument):
                rule.enum = argument
            else:
                raise DefinitionError(f"{where}: bad argument {argument!r} of rule {rule.name}")
    return rule


class Reader:
    """Reads the file in two passes: the lines first, then the types, layouts and rules, so that a record
    may use records and enumerations defined further down."""

    def __init__(self, path):
        self.path = str(path)
        self.errors = []
        self.enums = {}
        self.tag_enums = {}
        self.records = {}
        self.open_bits = None  # the member that `bit` lines may follow
        self.pending_keys = []  # (record, tokens, member, bit, view offset, view type token, where)

    def fault(self, where, message):
        self.errors.append(f"{where}: {message}")

    def read(self):
        lines = Path(self.path).read_text(encoding="utf-8").splitlines()
        block = None
        for number_, line in enumerate(lines, 1):
            where = f"{self.path}:{number_}"
            tokens = TOKEN.findall(strip_comment(line))
            if not tokens:
                continue
            try:
                if block is None:
                    block = self.begin(tokens, where)
                elif tokens == ["end"]:
                    block = None
                elif isinstance(block, Enum):
                    self.enum_value(block, tokens, where)
                else:
                    self.record_line(block, tokens, line, where)
            except DefinitionError as error:
                self.errors.append(str(error))
        if block is not None:
            self.fault(block.where, f"{block.name} has no end")

    # Blocks -------------------------------------------------------------------------------------------

    def begin(self, tokens, where):
        kind = tokens[0]
        if kind == "tag_enum":
            if len(tokens) != 5 or tokens[3] != "stem":
                raise DefinitionError(f"{where}: expected tag_enum NAME WIDTH stem STEM")
            name, width, stem = tokens[1], tokens[2], tokens[4]
            self.check_type_name(name, where)
            if width not in WIDTHS:
                raise DefinitionError(f"{where}: width {width} is not one of {', '.join(WIDTHS)}")
            self.tag_enums[name] = TagEnum(name, width, stem, where)
            return None
        if kind == "enum":
            return self.begin_enum(tokens, where)
        if kind == "record":
            return self.begin_record(tokens, where)
        raise DefinitionError(f"{where}: expected enum, tag_enum or record, found {kind}")

    def check_type_name(self, name, where):
        if not NAME.match(name):
            raise DefinitionError(f"{where}: {name!r} is not a type name")
        if name in self.enums or name in self.tag_enums or name in self.records:
            raise DefinitionError(f"{where}: {name} is defined twice")

    def begin_enum(self, tokens, where):
        if len(tokens) < 3:
            raise DefinitionError(f"{where}: expected enum NAME WIDTH ...")
        name, width = tokens[1], tokens[2]
        self.check_type_name(name, where)
        if width not in WIDTHS:
            raise DefinitionError(f"{where}: width {width} is not one of {', '.join(WIDTHS)}")
        options = attributes(tokens[3:], {"prefix", "stem", "fallback", "error", "header"}, {"extern"}, where)
        for required in ("prefix", "stem", "fallback", "error"):
            if required not in options:
                raise DefinitionError(f"{where}: enum {name} has no {required}")
        if not ENUMERATOR.match(options["prefix"]) or not options["prefix"].endswith("_"):
            raise DefinitionError(f"{where}: prefix {options['prefix']} is not in capitals ending in _")
        if not STEM.match(options["stem"]):
            raise DefinitionError(f"{where}: stem {options['stem']!r} is not snake_case")
        error = None if options["error"] == "none" else unquote(options["error"], where, "error")
        enum = Enum(name, width, options["prefix"], options["stem"], unquote(options["fallback"], where, "fallback"),
                    error, "extern" in options, where)
        if "header" in options:
            if not enum.extern:
                raise DefinitionError(f"{where}: only an extern enum names the header that declares it")
            enum.header = unquote(options["header"], where, "the header")
        self.enums[name] = enum
        return enum

    def enum_value(self, enum, tokens, where):
        if len(tokens) not in (2, 3) or not quoted(tokens[1]):
            raise DefinitionError(f'{where}: expected VALUE "STRING" [ENUMERATOR]')
        try:
            value = number(tokens[0])
        except ValueError:
            raise DefinitionError(f"{where}: {tokens[0]!r} is not a number") from None
        string = tokens[1][1:-1]
        enumerator = tokens[2] if len(tokens) == 3 else enum.prefix + re.sub(r"[^A-Z0-9]", "_", string.upper())
        if not ENUMERATOR.match(enumerator):
            raise DefinitionError(f"{where}: {enumerator!r} is not an enumerator name")
        bits = 8 * WIDTHS[enum.width]
        low, high = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if enum.width.startswith("i") else (0, (1 << bits) - 1)
        if not low <= value <= high:
            raise DefinitionError(f"{where}: {value} does not fit {enum.width}")
        if any(value == other for other, _, _ in enum.values):
            raise DefinitionError(f"{where}: value {value} is listed twice in {enum.name}")
        if not string or any(string == other for _, other, _ in enum.values):
            raise DefinitionError(f"{where}: string {tokens[1]} is empty or listed twice in {enum.name}")
        enum.values.append((value, string, enumerator))

    def begin_record(self, tokens, where):
        if len(tokens) < 2:
            raise DefinitionError(f"{where}: expected record NAME ...")
        name = tokens[1]
        self.check_type_name(name, where)
        options = attributes(tokens[2:], {"size", "extends", "namespace", "flags", "push"}, set(), where)
        if "size" not in options or "push" not in options:
            raise DefinitionError(f"{where}: record {name} needs a size and a push function")
        namespace = options.get("namespace", "Engine")
        if namespace not in ("Engine", "Event"):
            raise DefinitionError(f"{where}: namespace {namespace} is neither Engine nor Event")
        if not PUSH.match(options["push"]):
            raise DefinitionError(f"{where}: push function {options['push']!r} is not lua_push_meta_engine_... "
                                  "or lua_push_meta_event_...")
        record = Record(name, self.offset(options["size"], where), options.get("extends"), namespace,
                        options.get("flags"), options["push"], where)
        if record.size <= 0:
            raise DefinitionError(f"{where}: record {name} has no size")
        if record.outer is not None:
            outer = self.records.get(record.outer)
            if outer is None or outer.namespace != namespace:
                raise DefinitionError(f"{where}: {name} is nested in {record.outer}, which is not a record of "
                                      f"namespace {namespace} defined above")
        if record.flags is not None:
            if record.flags not in ("u8", "u16", "u32"):
                raise DefinitionError(f"{where}: flags width {record.flags} is not u8, u16 or u32")
            if record.base is not None:
                raise DefinitionError(f"{where}: a flags record extends nothing")
            record.members.append(Member(0, "", record.flags, where))
        self.records[name] = record
        self.open_bits = record.members[0] if record.flags else None
        return record

    # Record lines -------------------------------------------------------------------------------------

    def record_line(self, record, tokens, line, where):
        word = tokens[0]
        settings = {"doc", "cpp", "index_key_type", "newindex_key_type", "key_kind", "check_value"}
        if word in settings and (record.members[1:] if record.flags else record.members):
            raise DefinitionError(f"{where}: {word} must come before the members")
        if word not in settings and word != "bit":
            self.open_bits = None
        if word == "doc":
            record.doc = unquote(" ".join(tokens[1:]), where, "doc")
        elif word == "cpp":
            record.cpp.append(line.split("cpp", 1)[1].strip())
        elif word == "index_key_type":
            record.index_key_type = unquote(single(tokens, where), where, "the error")
        elif word == "newindex_key_type":
            value = single(tokens, where)
            record.newindex_key_type = "checklstring" if value == "checklstring" else unquote(value, where, "the error")
        elif word == "key_kind":
            if len(tokens) != 3 or tokens[1] != "index":
                raise DefinitionError(f'{where}: expected key_kind index "ERROR"')
            record.key_kind = ("index", unquote(tokens[2], where, "the error"))
        elif word == "check_value":
            if len(tokens) < 3 or tokens[1] not in CHECK_VALUE_KINDS:
                raise DefinitionError(f'{where}: expected check_value KIND "ERROR" with KIND one of '
                                      f"{', '.join(sorted(CHECK_VALUE_KINDS))}")
            exempt = []
            if len(tokens) > 3:
                if tokens[3] != "except" or len(tokens) == 4:
                    raise DefinitionError(f'{where}: expected except "KEY"... after the error')
                exempt = [unquote(token, where, "a key") for token in tokens[4:]]
            record.check_value = (tokens[1], unquote(tokens[2], where, "the error"), exempt)
        elif word == "also":
            last = self.pending_keys[-1] if self.pending_keys else None
            if len(tokens) != 4 or last is None or last[0] is not record or last[2] is None or last[3] is not None:
                raise DefinitionError(f"{where}: expected also KEY READ WRITE after a member with a key")
            self.pending_keys.append((record, tokens[1:], last[2], None, None, None, where))
        elif word == "view":
            if len(tokens) != 6:
                raise DefinitionError(f"{where}: expected view OFFSET TYPE KEY READ WRITE")
            self.pending_keys.append((record, tokens[3:], None, None, self.offset(tokens[1], where), tokens[2], where))
        elif word == "bits":
            if record.flags or len(tokens) != 4:
                raise DefinitionError(f"{where}: expected bits OFFSET MEMBER TYPE, outside a flags record")
            if tokens[3] not in ("u8", "u16", "u32"):
                raise DefinitionError(f"{where}: bits are held by u8, u16 or u32, not {tokens[3]}")
            member = self.add_member(record, tokens[1], tokens[2], tokens[3], where)
            self.open_bits = member
        elif word == "bit":
            self.bit_line(record, tokens, where)
        else:
            if record.flags:
                raise DefinitionError(f"{where}: a flags record holds bit lines only")
            if len(tokens) not in (3, 6):
                raise DefinitionError(f"{where}: expected OFFSET MEMBER TYPE [KEY READ WRITE]")
            member = self.add_member(record, tokens[0], tokens[1], tokens[2], where)
            if len(tokens) == 6:
                self.pending_keys.append((record, tokens[3:], member, None, None, None, where))

    def add_member(self, record, offset, name, type_token, where):
        if not MEMBER.match(name):
            raise DefinitionError(f"{where}: {name!r} is not a snake_case member name")
        member = Member(self.offset(offset, where), name, type_token, where)
        record.members.append(member)
        self.unique_member_name(record, name, where)
        return member

    def bit_line(self, record, tokens, where):
        member = self.open_bits
        if member is None:
            raise DefinitionError(f"{where}: a bit line follows a bits line, a bit line or a flags record's start")
        if len(tokens) not in (3, 6):
            raise DefinitionError(f"{where}: expected bit N[-M] MEMBER [KEY READ WRITE]")
        match = re.match(r"(\d+)(?:-(\d+))?$", tokens[1])
        if not match:
            raise DefinitionError(f"{where}: {tokens[1]!r} is not a bit or a range of bits")
        first, last = int(match.group(1)), int(match.group(2) or match.group(1))
        width = 8 * SCALARS[member.type][0]
        if last < first or last >= width:
            raise DefinitionError(f"{where}: bits {tokens[1]} do not lie inside the {width} bits of {member.type}")
        for other in member.bits:
            if first <= other.last and other.first <= last:
                raise DefinitionError(f"{where}: bits {tokens[1]} overlap {other.name}")
        if not MEMBER.match(tokens[2]):
            raise DefinitionError(f"{where}: {tokens[2]!r} is not a snake_case member name")
        bit = Bit(first, last, tokens[2], where)
        member.bits.append(bit)
        self.unique_member_name(record, bit.name, where)
        if len(tokens) == 6:
            self.pending_keys.append((record, tokens[3:], member, bit, None, None, where))

    def unique_member_name(self, record, name, where):
        names = [member.name for member in record.members] + [bit.name for member in record.members
                                                              for bit in member.bits]
        if names.count(name) > 1:
            raise DefinitionError(f"{where}: member {name} is defined twice in {record.name}")

    @staticmethod
    def offset(token, where):
        try:
            value = number(token)
        except ValueError:
            raise DefinitionError(f"{where}: {token!r} is not a number") from None
        if value < 0:
            raise DefinitionError(f"{where}: {token} is negative")
        return value

    # Second pass: types and layouts -------------------------------------------------------------------

    def type(self, token, where, resolving=()):
        match = re.match(r"([A-Za-z0-9_:]+\*?)(?:\[(\d+)\])?$", token)
        if not match:
            raise DefinitionError(f"{where}: {token!r} is not a type")
        base, count = match.group(1), int(match.group(2)) if match.group(2) else None
        if count is not None and count < 2:
            raise DefinitionError(f"{where}: an array holds at least two elements")
        if base in SCALARS:
            size, _, kind = SCALARS[base]
            alignment = size
        elif base.endswith("*") and base[:-1] in self.records:
            size, alignment, kind = 4, 4, "record_pointer"
        elif base in self.records:
            record = self.records[base]
            if base in resolving:
                raise DefinitionError(f"{where}: {base} holds itself")
            size, alignment, kind = record.size, self.alignment(record, resolving + (base,)), "record"
        elif base in self.enums or base in self.tag_enums:
            width = (self.enums.get(base) or self.tag_enums.get(base)).width
            size, alignment, kind = WIDTHS[width], WIDTHS[width], "enum"
        else:
            raise DefinitionError(f"{where}: unknown type {base}")
        if base == "char" and count is None:
            raise DefinitionError(f"{where}: a text is char[N]")
        return Type(base, count, size * (count or 1), alignment, kind)

    def alignment(self, record, resolving=()):
        alignment = 1
        if record.base is not None and record.base in self.records:
            alignment = self.alignment(self.records[record.base], resolving + (record.name,))
        for member in record.members:
            type_ = member.type if isinstance(member.type, Type) else self.type(member.type, member.where, resolving)
            alignment = max(alignment, type_.alignment)
        return alignment

    def resolve(self):
        for record in self.records.values():
            if record.base is not None:
                base = self.records.get(record.base)
                if base is None:
                    self.fault(record.where, f"{record.name} extends {record.base}, which is not a record")
                    record.base = None
                elif base.flags:
                    self.fault(record.where, f"{record.name} extends the flags record {base.name}")
            for member in record.members:
                try:
                    member.type = self.type(member.type, member.where) if isinstance(member.type, str) else member.type
                except DefinitionError as error:
                    self.errors.append(str(error))
                    member.type = Type("u8", None, 1, 1, "integer")
        for record in self.records.values():
            self.check_layout(record)
        for pending in self.pending_keys:
            try:
                self.add_key(*pending)
            except DefinitionError as error:
                self.errors.append(str(error))

    def check_layout(self, record):
        if record.flags and record.size != SCALARS[record.flags][0]:
            self.fault(record.where, f"a {record.flags} flags record is {SCALARS[record.flags][0]} bytes, "
                                     f"not {record.size}")
        previous = None
        base = self.records.get(record.base) if record.base else None
        for member in record.members:
            where, type_ = member.where, member.type
            if member.offset % type_.alignment:
                self.fault(where, f"{member.name} at {member.offset:#x} is not aligned to {type_.alignment}")
            if member.offset + type_.size > record.size:
                self.fault(where, f"{member.name} ({member.offset:#x} + {type_.size:#x}) lies outside {record.name} "
                                  f"({record.size:#x} bytes)")
            if previous is not None and member.offset < previous.offset + previous.type.size:
                self.fault(where, f"{member.name} at {member.offset:#x} overlaps {previous.name} "
                                  f"({previous.offset:#x} + {previous.type.size:#x})")
            if base is not None and member.offset < base.size:
                self.fault(where, f"{member.name} at {member.offset:#x} lies inside the base {base.name} "
                                  f"({base.size:#x} bytes)")
            previous = member
        if base is not None and base.size > record.size:
            self.fault(record.where, f"{record.name} ({record.size:#x} bytes) is smaller than its base {base.name}")
        alignment = self.alignment(record)
        if record.size % alignment:
            self.fault(record.where, f"{record.name} is {record.size:#x} bytes, not a multiple of its alignment "
                                     f"{alignment}")
        if record.flags and not record.members[0].bits:
            self.fault(record.where, f"flags record {record.name} has no bit")

    # Second pass: keys and rules ----------------------------------------------------------------------

    def add_key(self, record, tokens, member, bit, view_offset, view_type, where):
        key_token, read_token, write_token = tokens
        if record.key_kind is not None:
            if not re.match(r"\d+$", key_token):
                raise DefinitionError(f"{where}: the keys of {record.name} are integers")
            key = int(key_token)
        else:
            key = unquote(key_token, where, "a Lua key")
            if not KEY.match(key):
                raise DefinitionError(f"{where}: {key_token} is not a Lua key")
        if any(key == other.key for other in record.keys):
            raise DefinitionError(f"{where}: key {key_token} is defined twice in {record.name}")
        if member is None:
            offset, type_ = view_offset, self.type(view_type, where)
            self.check_view(record, offset, type_, where)
        else:
            offset, type_ = member.offset, member.type
            if bit is not None:
                type_ = Type(type_.base, None, type_.size, type_.alignment, "bit" if bit.first == bit.last else "bits")
        read, write = parse_rule(read_token, where), parse_rule(write_token, where)
        self.check_rule(read, READ_RULES.get(read.name), 0, type_, "read", where)
        texts, kinds = WRITE_RULES.get(write.name, (0, None))
        self.check_rule(write, kinds, texts, type_, "write", where)
        record.keys.append(Key(key, offset, type_, member, bit, read, write, where))

    def check_view(self, record, offset, type_, where):
        starts = {member.offset for member in record.members}
        ends = {member.offset + member.type.size for member in record.members}
        if offset not in starts or offset + type_.size not in ends:
            raise DefinitionError(f"{where}: the view at {offset:#x} of {type_.size:#x} bytes does not lie over "
                                  "whole members")

    def check_rule(self, rule, kinds, texts, type_, direction, where):
        if kinds is None:
            raise DefinitionError(f"{where}: unknown {direction} rule {rule.name}")
        if rule.name == "enum":
            if rule.enum is not None and rule.enum not in self.enums and rule.enum not in self.tag_enums:
                raise DefinitionError(f"{where}: rule {rule} names an unknown enumeration")
            if len(rule.texts) > (1 if direction == "write" else 0):
                raise DefinitionError(f"{where}: rule {rule} takes too many texts")
        elif rule.enum is not None or len(rule.texts) != texts:
            raise DefinitionError(f"{where}: {direction} rule {rule.name} takes {texts} quoted text(s), found {rule}")
        if not self.kinds_of(type_, rule) & kinds:
            raise DefinitionError(f"{where}: {direction} rule {rule.name} does not fit a member of type {type_}")

    def kinds_of(self, type_, rule):
        """The kinds of the rule tables that a member of this type counts as, for this rule."""
        if type_.kind in ("bit", "bits"):
            return {type_.kind}
        if type_.kind == "char":
            return {"text"}
        if type_.count is not None:
            if type_.kind == "record":
                return {"record_array"}
            kinds = {"scalar_array"} if type_.kind in ("integer", "float", "handle", "enum") else set()
            if type_.kind == "integer" and type_.size // type_.count == 4:
                kinds.add("integer32_array")
            return kinds
        kinds = {type_.kind}
        if type_.kind == "integer":
            kinds.add(f"integer{8 * type_.size}")
        if rule.name == "enum":
            named = rule.enum or type_.base
            enum = self.enums.get(named) or self.tag_enums.get(named)
            if enum is None or WIDTHS[enum.width] != type_.size or type_.kind not in ("enum", "integer"):
                return set()
            kinds.add("enum")
        return kinds

    # The whole file -----------------------------------------------------------------------------------

    def finish(self):
        enumerators = {}
        for enum in self.enums.values():
            if not enum.values:
                self.fault(enum.where, f"enum {enum.name} lists no value")
            for _, _, enumerator in enum.values:
                if enumerator in enumerators:
                    self.fault(enum.where, f"enumerator {enumerator} of {enum.name} is also one of "
                                           f"{enumerators[enumerator]}")
                enumerators[enumerator] = enum.name
        stems = {}
        for enum in list(self.enums.values()) + list(self.tag_enums.values()):
            if enum.stem in stems:
                self.fault(enum.where, f"stem {enum.stem} is also the stem of {stems[enum.stem]}")
            stems[enum.stem] = enum.name
        pushes = {}
        for record in self.records.values():
            if record.push in pushes:
                self.fault(record.where, f"push function {record.push} is also the one of {pushes[record.push]}")
            pushes[record.push] = record.name
            if record.check_value is not None:
                keys = {key.key for key in record.keys}
                for exempt in record.check_value[2]:
                    if exempt not in keys:
                        self.fault(record.where, f"check_value exempts {exempt!r}, which is no key of {record.name}")
            if record.key_kind is not None and not record.keys:
                self.fault(record.where, f"{record.name} has key_kind index but no view")


def strip_comment(line):
    """The line without its comment; a '#' inside a quoted text is kept."""
    inside = False
    for index, character in enumerate(line):
        if character == '"':
            inside = not inside
        elif character == "#" and not inside:
            return line[:index]
    return line


def single(tokens, where):
    if len(tokens) != 2:
        raise DefinitionError(f"{where}: {tokens[0]} takes one value")
    return tokens[1]


def attributes(tokens, valued, flags, where):
    options = {}
    index = 0
    while index < len(tokens):
        word = tokens[index]
        if word in flags:
            options[word] = True
            index += 1
        elif word in valued and index + 1 < len(tokens):
            if word in options:
                raise DefinitionError(f"{where}: {word} is given twice")
            options[word] = tokens[index + 1]
            index += 2
        else:
            raise DefinitionError(f"{where}: unexpected {word!r}")
    return options


def check(path):
    """Every fault of the file, as lines "FILE:LINE: message"; empty when there is none."""
    reader = Reader(path)
    reader.read()
    if not reader.errors:
        reader.resolve()
    if not reader.errors:
        reader.finish()
    return reader.errors, reader


def load(path):
    """The checked definitions; raises DefinitionError with every fault found."""
    errors, reader = check(path)
    if errors:
        raise DefinitionError("\n".join(errors))
    return Definitions(reader.enums, reader.tag_enums, reader.records)


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    errors, _ = check(arguments[1])
    for error in errors:
        print(f"error: {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
