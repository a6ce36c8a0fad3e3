#!/usr/bin/env python3
"""Generates the Lua proxies of the engine records from src/engine/engine_records.def.

    generate_lua_engine_objects.py DEFINITIONS HEADER STRINGS SOURCE

A pass over the same model as generate_engine_records.py (engine_records.load), writing:

- HEADER (included as <vornelt/plugins/lua_engine_objects.hpp>): the family of every record (the records
  that its conversion accepts: itself and the records that extend it), the exported push function of
  every record and the exported to-string and from-string conversions of every engine enumeration;
- STRINGS (an internal header): each enumeration's values and strings as a constexpr table;
- SOURCE: for every record its key lookup, its read and write of each key through the rules of
  src/plugins/lua/engine/engine_accessor_rules.hpp, its __index and __newindex, its push function, and
  the enumeration conversions.

The generated code is one shape repeated: what differs from record to record is in the definition file,
and what a rule does is written once, by hand, in the rules header. The file is checked first; a faulty
file writes nothing.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from engine_records import DefinitionError, load  # noqa: E402
from generated_file import write_if_changed  # noqa: E402

UNDERLYING = {"u8": "std::uint8_t", "u16": "std::uint16_t", "u32": "std::uint32_t", "i32": "std::int32_t"}
PUSH_PREFIXES = ("lua_push_meta_engine_", "lua_push_meta_event_")


def literal(text):
    """A C++ string literal of a text of the definition file."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Generator:
    def __init__(self, definitions):
        self.definitions = definitions
        self.records = definitions.records
        self.enums = definitions.enums
        self.tag_enums = definitions.tag_enums
        stems = {}
        for record in self.records.values():
            stem = self.stem(record)
            if stem in stems:
                raise DefinitionError(f"{record.where}: {record.name} and {stems[stem]} have one accessor name")
            stems[stem] = record.name

    # Names --------------------------------------------------------------------------------------------

    @staticmethod
    def stem(record):
        """The record's name in its accessors: its push function without the push prefix."""
        return next(record.push[len(prefix):] for prefix in PUSH_PREFIXES if record.push.startswith(prefix))

    def accessor(self, record):
        """The name of the record's accessor pair, without its __index or __newindex."""
        return record.push.replace("lua_push_meta_", "lua_", 1)

    @staticmethod
    def cpp(record):
        return f"{record.namespace}::{record.name}"

    def accessor_pair(self, name):
        record = self.records[name]
        return f"{self.accessor(record)}__index, {self.accessor(record)}__newindex"

    def descendants(self, record):
        found = []
        for other in self.records.values():
            if other.base == record.name:
                found += [other] + self.descendants(other)
        return found

    # Expressions --------------------------------------------------------------------------------------

    def access(self, record, key):
        """The C++ lvalue (or bit-field) that a key reads and writes."""
        if key.member is None:
            return f"view_at<{self.cpp(self.records[key.type.base])}>(record, {key.offset:#x})"
        if key.bit is not None:
            return f"record.{key.bit.name}" if record.flags else f"record.{key.member.name}.{key.bit.name}"
        return f"record.{key.member.name}"

    def enum_of(self, key, rule):
        """The enumeration that a rule converts through: the one it names, or the member's type."""
        return rule.enum or key.type.base

    def size_member(self, record, key):
        """The member that holds a path's size: the 32-bit word right after the path's address."""
        following = next((member for member in record.members if member.offset == key.offset + 4), None)
        if following is None or following.type.base != "u32":
            raise DefinitionError(f"{key.where}: a path is followed by its u32 size")
        return f"record.{following.name}"

    def read(self, record, key):
        rule, at = key.read, self.access(record, key)
        name = rule.name
        if name in ("number", "integer", "integer_or_nil", "boolean", "one", "bit", "bit_integer", "handle",
                    "class", "text", "text_at", "address"):
            return f"return read_{name}(state, {at});"
        if name == "enum":
            enum = self.enum_of(key, rule)
            if enum in self.tag_enums:
                return f"return read_tag_enum<{self.tag_enums[enum].stem}_to_string>(state, {at});"
            return f"return read_enum(state, {self.enums[enum].stem}_strings, {at});"
        if name in ("proxy", "proxies"):
            return f"return read_{name}(state, {at}, {self.accessor_pair(key.type.base)});"
        if name == "array":
            if key.type.base in self.enums:
                return f"return read_enum_array(state, {self.enums[key.type.base].stem}_strings, {at});"
            return f"return read_array(state, {at});"
        if name == "path":
            return f"return read_path(state, {at}, {self.size_member(record, key)});"
        if name == "record_at":
            return f"return read_record_at(state, {at}, {self.accessor_pair(key.type.base[:-1])});"
        raise DefinitionError(f"{key.where}: no code for read rule {name}")

    def write(self, record, key):
        rule, at = key.write, self.access(record, key)
        name, texts = rule.name, [literal(text) for text in rule.texts]
        if name in ("read_only", "unsupported"):
            return [f"return write_{name}(state);"]
        if name in ("bit", "boolean_bit", "lowest_bit", "flag_from_integer"):
            # A bit-field is assigned in place: it has no address to hand to a rule.
            return [f"{at} = {name}_value({', '.join(['state'] + texts)});", "return 0;"]
        if name == "enum":
            enum = self.enum_of(key, rule)
            if enum in self.tag_enums:
                return [f"return write_tag_enum<{self.tag_enums[enum].stem}_from_string>"
                        f"({', '.join(['state', at] + texts)});"]
            return [f"return write_enum({', '.join(['state', self.enums[enum].stem + '_strings', at] + texts)});"]
        if name == "array" and key.type.base in self.enums:
            return [f"return write_enum_array(state, {self.enums[key.type.base].stem}_strings, {at}, {texts[0]});"]
        if name == "path":
            return [f"return write_path(state, {at}, {self.size_member(record, key)}, {', '.join(texts)});"]
        if name in ("number", "unit_interval", "integer", "integer_to_u16", "integer_to_i16", "integer_only",
                    "float_to_i16", "boolean", "truth", "handle", "class", "array", "array_to_i16", "record_at"):
            return [f"return write_{name}({', '.join(['state', at] + texts)});"]
        raise DefinitionError(f"{key.where}: no code for write rule {name}")

    # Records ------------------------------------------------------------------------------------------

    def key_lookup(self, record):
        stem = self.stem(record)
        out = [f"/// The number of the key in {record.name}'s keys, or -1.",
               f"int {stem}_key(const KeyText &key) noexcept {{", "    switch(key.length) {"]
        by_length = {}
        for number, key in enumerate(record.keys):
            by_length.setdefault(len(key.key), []).append((number, key.key))
        for length in sorted(by_length):
            out.append(f"    case {length}:")
            for number, text in by_length[length]:
                out.append(f"        if(key == {literal(text)}) {{")
                out.append(f"            return {number};")
                out.append("        }")
            out.append("        break;")
        out += ["    }", "    return -1;", "}", ""]
        return out

    def passing_on(self, record, direction):
        """What a read or write does with a key the record does not know."""
        if record.base is None:
            return f"return {direction}_unknown_key(state);"
        return f"return {direction}_{self.stem(self.records[record.base])}(state, record, key);"

    def cases(self, record, direction, by_number):
        """The cases of a switch over the record's keys, each reading or writing its key: by the key's
        number among the record's keys (the key in a comment), or by the key itself."""
        body = []
        for number, key in enumerate(record.keys):
            body.append(f"    case {number}: // {literal(key.key)}" if by_number else f"    case {key.key}:")
            lines = [self.read(record, key)] if direction == "read" else self.write(record, key)
            body += [f"        {line}" for line in lines]
        return body

    @staticmethod
    def maybe_unused(lines):
        """The attribute of a `record` that none of the lines uses."""
        return "" if any("record" in line for line in lines) else "[[maybe_unused]] "

    def read_and_write(self, record):
        stem, cpp = self.stem(record), self.cpp(record)
        out = []
        for direction in ("read", "write"):
            body = self.cases(record, direction, by_number=True)
            passing_on = self.passing_on(record, direction)
            unused = self.maybe_unused(body + [passing_on])
            out += [f"int {direction}_{stem}(lua_State *state, {unused}{cpp} &record, const KeyText &key) {{",
                    f"    switch({stem}_key(key)) {{"] + body
            out += ["    }", f"    {passing_on}", "}", ""]
        return out

    def check_value(self, record):
        if record.check_value is None:
            return []
        kind, text, exempt = record.check_value
        check = f"check_value_{kind}(state, {literal(text)});"
        if not exempt:
            return [f"    {check}"]
        condition = " || ".join(f"key == {literal(key)}" for key in exempt)
        return [f"    if(!({condition})) {{", f"        {check}", "    }"]

    def key_error(self, text):
        """The key error argument of `accessed`: null for a key read with luaL_checklstring."""
        if text == "checklstring":
            return "nullptr"
        return literal(text)

    def accessors(self, record):
        name, cpp, stem = self.accessor(record), self.cpp(record), self.stem(record)
        if record.key_kind is not None:
            return self.index_accessors(record)
        return [
            f"int {name}__index(lua_State *state) {{",
            f"    const Access<{cpp}> access = accessed<{cpp}>(state, {self.key_error(record.index_key_type)});",
            f"    return read_{stem}(state, access.record, access.key);",
            "}",
            "",
            f"int {name}__newindex(lua_State *state) {{",
            f"    const Access<{cpp}> access = accessed<{cpp}>(state, {self.key_error(record.newindex_key_type)});",
            f"    {cpp} &record = access.record;",
            f"    const KeyText &key = access.key;",
        ] + self.check_value(record) + [f"    return write_{stem}(state, record, key);", "}", ""]

    def index_accessors(self, record):
        """A record whose keys are the integers of its views, read with luaL_checkinteger."""
        name, cpp = self.accessor(record), self.cpp(record)
        error = literal(record.key_kind[1])
        out = []
        for direction, suffix in (("read", "__index"), ("write", "__newindex")):
            body = self.cases(record, direction, by_number=False)
            # A write checks the proxy even where every key refuses it.
            out += [f"int {name}{suffix}(lua_State *state) {{",
                    f"    {self.maybe_unused(body)}{cpp} &record = accessed_record<{cpp}>(state);",
                    "    switch(luaL_checkinteger(state, 2)) {"] + body
            out += ["    }", f"    raise_error(state, {error});", "}", ""]
        return out

    def push(self, record):
        name = self.accessor(record)
        return [
            f"void {record.push}(lua_State *state, {self.cpp(record)} &record) {{",
            f"    lua_push_meta_object(state, record, EngineAccessors::{name}__index, "
            f"EngineAccessors::{name}__newindex);",
            "}",
            "",
        ]

    # Enumerations -------------------------------------------------------------------------------------

    def strings_table(self, enum):
        cpp = f"Engine::{enum.name}"
        entries = ", ".join(f"{{{value}, {literal(string)}}}" for value, string, _ in enum.values)
        unknown = literal(enum.error) if enum.error is not None else "nullptr"
        return [f"inline constexpr EnumerationStrings<{cpp}, {len(enum.values)}> {enum.stem}_strings{{",
                f"    {{{{{entries}}}}}, {literal(enum.fallback)}, {unknown}}};"]

    def conversions(self, enum):
        cpp = f"Engine::{enum.name}"
        return [
            f"std::string {enum.stem}_to_string({cpp} value) {{",
            f"    return std::string({enum.stem}_strings.name(value));",
            "}",
            "",
            f"{cpp} {enum.stem}_from_string(const std::string &text) {{",
            f"    return {enum.stem}_strings.converted(text);",
            "}",
            "",
        ]

    # Files --------------------------------------------------------------------------------------------

    def header(self, definitions_name):
        out = [
            f"// Generated by tools/codegen/generate_lua_engine_objects.py from {definitions_name}; do not edit.",
            "// The Lua proxies of the engine records: the push function of every record and the conversions",
            "// of the engine's enumerations to and from their Lua strings.",
            "#pragma once",
            "",
            "#include <cstdint>",
            "#include <string>",
            "",
            "#include <lua.hpp>",
            "",
            "#include <vornelt/api.hpp>",
            "#include <vornelt/engine/engine_records.hpp>",
        ]
        headers = sorted({enum.header for enum in self.enums.values() if enum.header})
        out += [f"#include <{header}>" for header in headers]
        out += ["#include <vornelt/plugins/lua_meta_object.hpp>", ""]
        undeclared = [enum for enum in self.enums.values() if enum.extern and not enum.header]
        if undeclared:
            out += ["namespace Vornelt::Engine {", "",
                    "// Declared in full by the headers of their own subsystems."]
            out += [f"enum {enum.name} : {UNDERLYING[enum.width]};" for enum in undeclared]
            out += ["", "} // namespace Vornelt::Engine", ""]
        out += ["namespace Vornelt::Plugins {", "",
                "// What each record's conversion accepts: the record and every record that extends it."]
        for record in self.records.values():
            accepted = ", ".join(self.cpp(other) for other in [record] + self.descendants(record))
            out += ["template <>", f"struct EngineRecordFamily<{self.cpp(record)}> {{",
                    f"    using Accepted = EngineRecordList<{accepted}>;", "};"]
        out += ["", "// Each pushes a new proxy of the record, with the record's own accessors. [-0, +1, m]"]
        out += [f"VORNELT_API void {record.push}(lua_State *state, {self.cpp(record)} &record);"
                for record in self.records.values()]
        out += ["", "// Each enumeration's value as its Lua string (the enumeration's fallback for a value without",
                "// one), and a Lua string as its value: an unknown string throws std::runtime_error with the",
                "// enumeration's message (UnitThrowingGrenadeState gives 0 instead)."]
        for enum in self.enums.values():
            cpp = f"Engine::{enum.name}"
            out.append(f"VORNELT_API std::string {enum.stem}_to_string({cpp} value);")
            out.append(f"VORNELT_API {cpp} {enum.stem}_from_string(const std::string &text);")
        out += ["", "} // namespace Vornelt::Plugins", ""]
        return "\n".join(out)

    def strings(self, definitions_name):
        out = [
            f"// Generated by tools/codegen/generate_lua_engine_objects.py from {definitions_name}; do not edit.",
            "// The values and Lua strings of the engine's enumerations.",
            "#pragma once",
            "",
            "#include <vornelt/plugins/lua_engine_objects.hpp>",
            "",
            '#include "plugins/lua/engine/enumeration_strings.hpp"',
            "",
            "namespace Vornelt::Plugins {",
            "",
        ]
        for enum in self.enums.values():
            out += self.strings_table(enum) + [""]
        out += ["} // namespace Vornelt::Plugins", ""]
        return "\n".join(out)

    def source(self, definitions_name):
        out = [
            f"// Generated by tools/codegen/generate_lua_engine_objects.py from {definitions_name}; do not edit.",
            "// The accessors and push functions of the engine record proxies, and the enumeration conversions.",
            "#include <vornelt/plugins/lua_engine_objects.hpp>",
            "#include <vornelt/plugins/lua_tag_bindings.hpp>",
            "",
            '#include "plugins/lua/engine/engine_accessor_rules.hpp"',
            '#include "plugins/lua/engine/engine_enumeration_strings.hpp"',
            "",
            "namespace Vornelt::Plugins {",
            "",
            "namespace EngineAccessors {",
            "",
        ]
        for record in self.records.values():
            name = self.accessor(record)
            out += [f"int {name}__index(lua_State *state);", f"int {name}__newindex(lua_State *state);"]
        out += ["", "namespace {", ""]
        for record in self.records.values():
            if record.key_kind is None:
                out += [f"// {record.name} " + "-" * max(0, 100 - len(record.name))]
                out += self.key_lookup(record) + self.read_and_write(record)
        out += ["} // namespace", ""]
        for record in self.records.values():
            out += self.accessors(record)
        out += ["} // namespace EngineAccessors", ""]
        for record in self.records.values():
            out += self.push(record)
        for enum in self.enums.values():
            out += self.conversions(enum)
        out += ["} // namespace Vornelt::Plugins", ""]
        return "\n".join(out)


def main(arguments):
    if len(arguments) != 5:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    definitions = arguments[1]
    try:
        generator = Generator(load(definitions))
        name = Path(definitions).name
        outputs = [generator.header(name), generator.strings(name), generator.source(name)]
    except DefinitionError as error:
        for line in str(error).splitlines():
            print(f"error: {line}", file=sys.stderr)
        return 1
    for path, text in zip(arguments[2:], outputs):
        write_if_changed(Path(path), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
