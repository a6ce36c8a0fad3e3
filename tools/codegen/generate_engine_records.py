#!/usr/bin/env python3
"""Generates the C++ engine record types from src/engine/engine_records.def.

    generate_engine_records.py DEFINITIONS HEADER CHECKS

Writes HEADER (included as <vornelt/engine/engine_records.hpp>): the enumerations of the engine that are
not declared elsewhere, and every record as a C++ type laid out as the game lays it out, with padding
where no member is known and bits as bit-fields. Each record is followed by static_asserts of its size,
of every member's offset and of the position of every bit, so that the compiler proves the layout the
definition file gives. CHECKS is a C++ source of static_asserts that the enumerations declared by other
headers hold the values, enumerators and widths of the definitions. The file is checked first
(engine_records.py); a faulty file writes nothing.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from engine_records import DefinitionError, load  # noqa: E402
from generated_file import write_if_changed  # noqa: E402

CPP_SCALARS = {
    "i8": "std::int8_t",
    "u8": "std::uint8_t",
    "i16": "std::int16_t",
    "u16": "std::uint16_t",
    "i32": "std::int32_t",
    "u32": "std::uint32_t",
    "f32": "float",
    "bool8": "std::uint8_t",
    "handle": "ResourceHandle",
    "tag_class": "TagClassInt",
    "char": "char",
}
CPP_POINTERS = {"text*": "char *", "data*": "void *"}


class Generator:
    def __init__(self, definitions):
        self.definitions = definitions
        self.records = definitions.records

    def member_type(self, type_, holder):
        """The C++ type of a member and the text that follows its name (a pointer's star comes first)."""
        base = type_.base
        if base in CPP_POINTERS:
            return CPP_POINTERS[base], ""
        if base.endswith("*"):
            return self.records[base[:-1]].cpp_name + " *", ""
        if base in CPP_SCALARS:
            cpp = CPP_SCALARS[base]
        elif base in self.records:
            held = self.records[base]
            cpp = held.cpp_name if held.outer == holder else self.qualified(held, held.namespace)
        elif base in self.definitions.enums and not self.definitions.enums[base].extern:
            cpp = base
        else:
            enum = self.definitions.enums.get(base) or self.definitions.tag_enums[base]
            cpp = CPP_SCALARS[enum.width]
        return cpp, f"[{type_.count}]" if type_.count is not None else ""

    @staticmethod
    def qualified(record, namespace):
        return record.name if record.namespace == namespace else f"{record.namespace}::{record.name}"

    def order(self):
        """The records of each namespace, each after the records it holds by value and its base; nested
        records go with their outer record."""
        done, ordered = set(), []

        def visit(record):
            if record.name in done:
                return
            done.add(record.name)
            for dependency in self.dependencies(record):
                visit(dependency)
            if record.outer is None:
                ordered.append(record)

        for record in self.records.values():
            visit(record)
        return ordered

    def dependencies(self, record):
        names = [record.base] if record.base else []
        names += [member.type.base for member in record.members if member.type.base in self.records]
        names += [inner.name for inner in self.nested(record)]
        for inner in self.nested(record):
            names += [m.type.base for m in inner.members if m.type.base in self.records and m.type.base != record.name]
        return [self.records[name] for name in names if name != record.name and self.records[name].outer != record.name]

    def nested(self, record):
        return [inner for inner in self.records.values() if inner.outer == record.name]

    def struct(self, record, indent):
        pad = " " * indent
        out = []
        if record.doc:
            out.append(f"{pad}/// {record.doc}")
        base = f" : {self.records[record.base].cpp_name}" if record.base else ""
        out.append(f"{pad}struct {record.cpp_name}{base} {{")
        for inner in self.nested(record):
            out += self.struct(inner, indent + 4)
            out.append("")
        for line in record.cpp:
            out.append(f"{pad}    {line}")
        if record.cpp:
            out.append("")
        if record.flags:
            out += self.bit_fields(record.members[0], pad + "    ")
        else:
            at = self.records[record.base].size if record.base else 0
            for member in record.members:
                out += self.padding(at, member.offset, pad + "    ")
                if member.bits:
                    out.append(f"{pad}    struct {{")
                    out += self.bit_fields(member, pad + "        ")
                    out.append(f"{pad}    }} {member.name};")
                else:
                    cpp, suffix = self.member_type(member.type, record.name)
                    space = "" if cpp.endswith("*") else " "
                    out.append(f"{pad}    {cpp}{space}{member.name}{suffix};")
                at = member.offset + member.type.size
            out += self.padding(at, record.size, pad + "    ")
        out.append(f"{pad}}};")
        return out

    @staticmethod
    def padding(at, to, pad):
        """Bytes that no member covers, written out so that the layout never rests on the compiler's own
        padding (a derived record could otherwise reuse the end of its base)."""
        if to <= at:
            return []
        return [f"{pad}std::uint8_t padding_{at:03x}[{to - at}];"]

    @staticmethod
    def bit_fields(member, pad):
        cpp = CPP_SCALARS[member.type.base]
        out, at = [], 0
        for bit in sorted(member.bits, key=lambda bit: bit.first):
            if bit.first > at:
                out.append(f"{pad}{cpp} unused_{at} : {bit.first - at};")
            out.append(f"{pad}{cpp} {bit.name} : {bit.last - bit.first + 1};")
            at = bit.last + 1
        width = 8 * member.type.size
        if at < width:
            out.append(f"{pad}{cpp} unused_{at} : {width - at};")
        return out

    def checks(self, record):
        name = record.name
        out = [f"static_assert(sizeof({name}) == {record.size:#x});"]
        for member in record.members if not record.flags else []:
            out.append(f"static_assert(offsetof({name}, {member.name}) == {member.offset:#x});")
        for inner in self.nested(record):
            out += self.checks(inner)
        bits = []
        for member in (member for member in record.members if member.bits):
            holder = name if record.flags else f"decltype({name}::{member.name})"
            unsigned = CPP_SCALARS[member.type.base]
            for bit in member.bits:
                ones = (1 << (bit.last - bit.first + 1)) - 1
                mask = ones << bit.first
                bits.append(f"static_assert(std::bit_cast<{unsigned}>([] {{ {holder} bits{{}}; bits.{bit.name} = "
                            f"{ones:#x}; return bits; }}()) == {mask:#x}U);")
        if bits:
            out += ["#if VORNELT_CONSTANT_BIT_FIELD_CASTS", *bits, "#endif"]
        return out

    def enum(self, enum):
        out = [f"enum {enum.name} : {CPP_SCALARS[enum.width]} {{"]
        for value, string, enumerator in enum.values:
            out.append(f"    {enumerator} = {value},")
        out.append("};")
        return out

    def header(self, definitions_name):
        out = [
            f"// Generated by tools/codegen/generate_engine_records.py from {definitions_name}; do not edit.",
            "// The game's engine records, laid out as the game lays them out in its memory.",
            "#pragma once",
            "",
            "#include <bit>",
            "#include <cstddef>",
            "#include <cstdint>",
            "",
            "#include <vornelt/api.hpp>",
            "#include <vornelt/engine/resource_handle.hpp>",
            "",
            "// GCC, which builds the product, checks every bit of the bit-field records; the clang of the native",
            "// fuzzing build cannot cast them in a constant expression before its version 15.",
            "#if defined(__clang__) && __clang_major__ < 15",
            "#define VORNELT_CONSTANT_BIT_FIELD_CASTS 0",
            "#else",
            "#define VORNELT_CONSTANT_BIT_FIELD_CASTS 1",
            "#endif",
            "",
        ]
        ordered = self.order()
        for namespace in ("Engine", "Event"):
            records = [record for record in ordered if record.namespace == namespace]
            out += [f"namespace Vornelt::{namespace} {{", ""]
            if namespace == "Engine":
                out += [f"struct {record.name};" for record in records]
                out.append("")
                for enum in self.definitions.enums.values():
                    if not enum.extern:
                        out += self.enum(enum) + [""]
            for record in records:
                out += self.struct(record, 0)
                out.append("#pragma GCC diagnostic push")
                out.append('#pragma GCC diagnostic ignored "-Winvalid-offsetof"')
                out += self.checks(record)
                out.append("#pragma GCC diagnostic pop")
                out.append("")
            out += [f"}} // namespace Vornelt::{namespace}", ""]
        return "\n".join(out)


def extern_enum_checks(definitions, definitions_name):
    enums = [enum for enum in definitions.enums.values() if enum.header is not None]
    out = [
        f"// Generated by tools/codegen/generate_engine_records.py from {definitions_name}; do not edit.",
        "// The enumerations that other headers declare hold the values and enumerators of the definitions.",
        "#include <cstdint>",
        "#include <type_traits>",
        "",
    ]
    out += [f"#include <{header}>" for header in sorted({enum.header for enum in enums})]
    out += ["", "namespace Vornelt::Engine {", ""]
    for enum in enums:
        out.append(f"static_assert(std::is_same_v<std::underlying_type_t<{enum.name}>, {CPP_SCALARS[enum.width]}>);")
        for value, _, enumerator in enum.values:
            out.append(f"static_assert({enumerator} == {value});")
        out.append("")
    out += ["} // namespace Vornelt::Engine", ""]
    return "\n".join(out)


def main(arguments):
    if len(arguments) != 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    definitions, header, checks = arguments[1], Path(arguments[2]), Path(arguments[3])
    try:
        model = load(definitions)
    except DefinitionError as error:
        for line in str(error).splitlines():
            print(f"error: {line}", file=sys.stderr)
        return 1
    write_if_changed(header, Generator(model).header(Path(definitions).name))
    write_if_changed(checks, extern_enum_checks(model, Path(definitions).name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
