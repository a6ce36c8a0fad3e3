#!/usr/bin/env python3
"""Writes the reference of the keys that Lua reaches, for plugin authors, from the tag definition file
and the engine record definitions: every tag class with its root structure, every tag structure's keys
with their kinds, every flag set's bits and every enumeration's strings, then every engine record's keys
with their types and their read and write rules, and the rules as the record definitions describe them.

    generate_lua_key_reference.py TAG_DEFINITIONS ENGINE_RECORDS OUTPUT

Both files are checked first, as their own generators check them; a fault is printed as FILE:LINE:
message, the exit code is 1 and nothing is written. The output is Markdown, one section a type with an
anchor of its own, so that a reader follows a member's type to its keys.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import engine_records  # noqa: E402
from generate_tag_definitions import load_checked  # noqa: E402
from generated_file import write_if_changed  # noqa: E402
from tag_definitions.model import snake_name  # noqa: E402

TAG_SOURCE = "src/engine/tag_definitions/tag_definitions.json"
RECORD_SOURCE = "src/engine/engine_records.def"


def anchor(domain, name):
    return f"{domain}-{name.lower().replace('::', '-')}"


def link(domain, name):
    return f"[{name}](#{anchor(domain, name)})"


def heading(domain, name):
    return [f'<a id="{anchor(domain, name)}"></a>', "", f"### {name}", ""]


def code_list(texts):
    return ", ".join(f"`{text}`" for text in texts)


# -- the tag data -----------------------------------------------------------------------------------

def tag_kind(definitions, member):
    """A member's kind as a reader looks for it, its type linked to its section."""
    kind = member.kind
    if kind == "enum":
        return "enumeration " + link("tag-enumeration", member.type)
    if kind == "flags":
        return "flags " + link("tag-flags", member.type)
    if kind == "struct":
        return link("tag-structure", member.type)
    if kind == "block":
        return "block of " + link("tag-structure", member.type)
    if kind == "array":
        return f"{member.count} × {member.of}"
    if kind in definitions.value_types:
        return f"`{kind}`"
    return kind


def tag_sections(definitions):
    out = ["## Tag data", "",
           "A tag's `data` (`Engine.tag.getTag`) is a proxy of the root structure of its class. A structure "
           "that extends another answers the other's keys too. A key that Lua does not write is read only: a "
           "block, a structure or a flag set is changed through its own keys.",
           "", "### Tag classes", "", "| class | root structure |", "|---|---|"]
    for tag_class in sorted(definitions.classes, key=lambda c: c.code):
        out.append(f"| `{tag_class.code}` | {link('tag-structure', tag_class.root)} |")
    out += ["", "## Tag structures", ""]
    for structure in sorted(definitions.structures, key=lambda s: s.name):
        out += heading("tag-structure", structure.name)
        chain = definitions.base_chain(structure)
        if chain:
            out += ["Extends " + ", which extends ".join(link("tag-structure", b.name) for b in chain) +
                    ": it answers their keys too.", ""]
        if not structure.members:
            out += ["No keys of its own.", ""]
            continue
        out += ["| key | kind | Lua writes it |", "|---|---|---|"]
        for member in structure.members:
            out.append(f"| `{member.key}` | {tag_kind(definitions, member)} | {'yes' if member.settable else 'no'} |")
        out.append("")
    out += ["## Tag flag sets", "",
            "The keys of a flag set's proxy are its bits, each a boolean.", ""]
    for flag_set in sorted(definitions.flag_sets, key=lambda f: f.name):
        out += heading("tag-flags", flag_set.name)
        out += [f"{flag_set.width} bits: " + code_list(flag_set.bits), ""]
    out += ["## Tag enumerations", "",
            "The strings that an enumeration's members read as and take, in value order from 0.", ""]
    for enumeration in sorted(definitions.enumerations, key=lambda e: e.name):
        out += heading("tag-enumeration", enumeration.name)
        out += [code_list(f"{snake_name(enumeration.name)}_{value}" for value in enumeration.values), ""]
    return out


# -- the engine records -----------------------------------------------------------------------------

def record_type(records, key):
    """A key's type, a record or an enumeration linked to its section."""
    base = key.type.base
    count = f"{key.type.count} × " if key.type.count is not None else ""
    if base.endswith("*") and base[:-1] in records.records:
        return f"{count}address of {link('engine-record', base[:-1])}"
    if base in records.records:
        return count + link("engine-record", base)
    if base in records.enums:
        return count + "enumeration " + link("engine-enumeration", base)
    if base in records.tag_enums:
        return count + "enumeration " + link("tag-enumeration", base)
    return count + f"`{base}`"


def rule(rule):
    return rule.name + (f"({rule.enum})" if rule.enum else "")


def rules_described(path):
    """The definition file's own description of the read and write rules: its comment lines from
    "Read rules" up to the note that follows the write rules."""
    lines, inside = [], False
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        text = line[2:] if line.startswith("# ") else line.lstrip("#")
        if text.startswith("Read rules"):
            inside = True
        elif inside and text.startswith("Offsets and sizes"):
            break
        if inside:
            lines.append(text)
    while lines and not lines[-1].strip():
        lines.pop()
    return lines


def record_sections(records, path):
    out = ["## Engine records", "",
           "Objects, players, the camera, widgets and the records inside them reach Lua as proxies of "
           "these records. A record that extends another answers the other's keys too. Each key's read "
           "rule says what a read gives, its write rule what a write takes (read_only and unsupported "
           "refuse every write); the rules are described at the end.", ""]
    for record in records.records.values():
        out += heading("engine-record", record.name)
        if record.base:
            out += [f"Extends {link('engine-record', record.base)}: it answers its keys too.", ""]
        if record.flags:
            out += [f"A set of {record.flags} bits.", ""]
        if not record.keys:
            out += ["No keys of its own.", ""]
            continue
        out += ["| key | type | read | write |", "|---|---|---|---|"]
        for key in record.keys:
            shown = f"`{key.key}`" if isinstance(key.key, str) else f"[{key.key}]"
            out.append(f"| {shown} | {record_type(records, key)} | {rule(key.read)} | {rule(key.write)} |")
        out.append("")
    out += ["## Engine enumerations", "", "The strings of each enumeration, with their values.", ""]
    for enumeration in records.enums.values():
        out += heading("engine-enumeration", enumeration.name)
        out += [", ".join(f"`{string}` ({value})" for value, string, _ in enumeration.values) +
                f"; any other value reads as `{enumeration.fallback}`.", ""]
    out += ["## The rules of the engine records", "", "```"] + rules_described(path) + ["```", ""]
    return out


def generate(tag_definitions, records, record_path):
    out = [f"<!-- Generated from {TAG_SOURCE} and {RECORD_SOURCE} by tools/codegen/generate_lua_key_reference.py. -->",
           "", "# The keys that Lua reaches", "",
           "Every key of the tag data and of the engine records that a Lua plugin reads and writes, each "
           "spelt as it must be written, letter case included.", ""]
    out += tag_sections(tag_definitions) + record_sections(records, record_path)
    return "\n".join(out).rstrip("\n") + "\n"


def main(arguments):
    if len(arguments) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    tag_definitions = load_checked(arguments[0])
    if tag_definitions is None:
        return 1
    try:
        records = engine_records.load(arguments[1])
    except engine_records.DefinitionError as error:
        print(error, file=sys.stderr)
        return 1
    write_if_changed(arguments[2], generate(tag_definitions, records, arguments[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
