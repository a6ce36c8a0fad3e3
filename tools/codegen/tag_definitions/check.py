"""The checks of the tag definition file, over the file alone. Every finding is a DefinitionError
with the line of its record; `check` returns them all."""
import re

from .model import (COMPOSITE_KINDS, FIXED_KINDS, SCALARS, WALKED_KINDS, DefinitionError, snake_name)

WALKERS = ("rebase", "resolve", "copy")
TYPE_NAME = re.compile(r"[A-Z][A-Za-z0-9]*")
LUA_KEY = re.compile(r"[a-z][A-Za-z0-9_]*")
SNAKE_TEXT = re.compile(r"[a-z0-9][a-z0-9_]*")


def check(definitions):
    findings = []
    add = lambda line, message: findings.append(DefinitionError(line, message))  # noqa: E731
    _check_type_names(definitions, add)
    _check_enumerations(definitions, add)
    _check_flag_sets(definitions, add)
    for structure in definitions.structures:
        _check_structure(definitions, structure, add)
    _check_classes(definitions, add)
    return sorted(findings, key=lambda f: f.line)


def _check_type_names(d, add):
    for name, size in d.value_types.items():
        if not TYPE_NAME.fullmatch(name) or not isinstance(size, int) or size <= 0:
            add(2, f"value type {name!r}: a type name and a positive size")
    seen = {}
    records = ([(e.name, e.line, "enumeration") for e in d.enumerations] +
               [(f.name, f.line, "flag set") for f in d.flag_sets] +
               [(s.name, s.line, "structure") for s in d.structures])
    snakes = {}
    for name, line, what in records:
        if not TYPE_NAME.fullmatch(name):
            add(line, f"{what} {name!r}: a type name is letters and digits, starting with a capital")
        if name in seen or name in d.value_types or name in FIXED_KINDS:
            add(line, f"{what} {name}: the name is taken already")
        seen[name] = line
        # The Lua accessors are named after the snake form, which must not fold two types into one.
        if what != "enumeration":
            snake = snake_name(name)
            if snake in snakes:
                add(line, f"{what} {name}: its snake name {snake} is that of {snakes[snake]} as well")
            snakes[snake] = name


def _check_enumerations(d, add):
    for e in d.enumerations:
        if not e.values:
            add(e.line, f"enumeration {e.name} has no values")
        if len(e.values) > 0x10000:
            add(e.line, f"enumeration {e.name} has more values than 16 bits hold")
        _unique_texts(e.values, e.line, f"enumeration {e.name}", add)


def _check_flag_sets(d, add):
    for f in d.flag_sets:
        if not f.bits:
            add(f.line, f"flag set {f.name} has no bits")
        if len(f.bits) > f.width:
            add(f.line, f"flag set {f.name}: {len(f.bits)} bits do not fit in {f.width} bits")
        _unique_texts(f.bits, f.line, f"flag set {f.name}", add)


def _unique_texts(texts, line, what, add):
    seen = set()
    for text in texts:
        if not SNAKE_TEXT.fullmatch(text):
            add(line, f"{what}: {text!r} is not a lower-case snake text")
        if text in seen:
            add(line, f"{what}: {text!r} appears twice")
        seen.add(text)


def _check_structure(d, s, add):
    base_size = 0
    if s.base is not None:
        base = d.structure.get(s.base)
        if base is None:
            add(s.line, f"structure {s.name}: base {s.base} is no structure")
        elif s.name in [b.name for b in d.base_chain(base)] or base is s:
            add(s.line, f"structure {s.name}: its bases lead back to it")
        else:
            base_size = base.size
            if base.size > s.size:
                add(s.line, f"structure {s.name}: {s.size} bytes, smaller than its base {base.name} ({base.size})")
    keys = {m.key: b.name for b in d.base_chain(s) for m in b.members}
    end = base_size
    previous = None
    for m in s.members:
        where = f"{s.name}.{m.key}"
        if not LUA_KEY.fullmatch(m.key):
            add(m.line, f"{where}: a Lua key is camelCase letters, digits and underscores")
        if m.key in keys:
            add(m.line, f"{where}: the key is a key of {keys[m.key]} already")
        keys[m.key] = s.name
        size = _check_kind(d, s, m, add)
        if previous is not None and m.offset < previous.offset:
            add(m.line, f"{where}: offset 0x{m.offset:X} comes before that of {previous.key}; "
                        "members go in rising offsets")
        if m.offset < base_size:
            add(m.line, f"{where}: offset 0x{m.offset:X} lies inside its base {s.base} (0x{base_size:X} bytes)")
        elif previous is not None and m.offset < end:
            add(m.line, f"{where}: offset 0x{m.offset:X} overlaps {previous.key}, which ends at 0x{end:X}")
        if size is not None:
            if m.offset + size > s.size:
                add(m.line, f"{where}: ends at 0x{m.offset + size:X}, beyond the {s.size} bytes of {s.name}")
            end = max(end, m.offset + size)
        previous = m


def _check_kind(d, s, m, add):
    where = f"{s.name}.{m.key}"
    kind = m.kind
    if kind == "enum" and m.type not in d.enumeration:
        add(m.line, f"{where}: enumeration {m.type} is not defined")
    elif kind == "flags" and m.type not in d.flag_set:
        add(m.line, f"{where}: flag set {m.type} is not defined")
    elif kind in ("struct", "block") and m.type not in d.structure:
        add(m.line, f"{where}: structure {m.type} is not defined")
    elif kind not in SCALARS and kind not in FIXED_KINDS and kind not in d.value_types and \
            kind not in ("flags", "struct", "array"):
        add(m.line, f"{where}: unknown kind {kind!r}")
        return None
    if kind == "block" and m.type in d.structure and m.element_size != d.structure[m.type].size:
        add(m.line, f"{where}: element size {m.element_size} is not the {d.structure[m.type].size} bytes of {m.type}")
    if kind == "struct" and m.type == s.name:
        add(m.line, f"{where}: a structure cannot hold itself")
        return None
    if m.settable and kind in COMPOSITE_KINDS:
        add(m.line, f"{where}: a {kind} member is written through its own proxy, so it cannot be settable")
    return d.member_size(m)


def implied_walkers(d, root):
    """The walkers that a tag of this root structure needs: rebasing when its tree holds an address,
    resolution when it holds a tag handle, and the deep copy always."""
    kinds = _tree_kinds(d, root, set())
    walkers = []
    if kinds & {"block", "TagDependency", "TagDataOffset"}:
        walkers.append("rebase")
    if kinds & {"TagDependency", "ResourceHandle"}:
        walkers.append("resolve")
    walkers.append("copy")
    return walkers


def _tree_kinds(d, structure, seen):
    if structure.name in seen:
        return set()
    seen.add(structure.name)
    kinds = set()
    for m in d.all_members(structure):
        if m.kind in WALKED_KINDS:
            kinds.add(m.kind)
        if m.kind in ("block", "struct") and m.type in d.structure:
            kinds |= _tree_kinds(d, d.structure[m.type], seen)
    return kinds


def _check_classes(d, add):
    seen = set()
    for c in d.classes:
        if len(c.code) != 4 or not all(" " <= ch <= "~" for ch in c.code):
            add(c.line, f"class {c.code!r}: a class code is four printable characters")
        if c.code in seen:
            add(c.line, f"class {c.code}: listed twice")
        seen.add(c.code)
        root = d.structure.get(c.root)
        if root is None:
            add(c.line, f"class {c.code}: root structure {c.root} is not defined")
            continue
        if [w for w in WALKERS if w in c.walkers] != c.walkers or not c.walkers:
            add(c.line, f"class {c.code}: walkers {c.walkers} must be some of {list(WALKERS)}, in that order")
            continue
        implied = implied_walkers(d, root)
        if c.walkers != implied:
            add(c.line, f"class {c.code}: walkers {c.walkers}, but the tree of {c.root} implies {implied}")
