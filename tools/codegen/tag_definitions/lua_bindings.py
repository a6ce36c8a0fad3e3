"""Generator pass: the Lua tag bindings. For every structure and flag set its key lookup, its __index and
__newindex accessors and its exported pusher; for every block member its element and length functions;
for every enumeration its strings and its two conversions; the class dispatch; the public header that
declares what is exported, and the list of the exported names.

The code is one shape repeated. What a kind of member does on a read or a write is written once, by hand,
in src/plugins/lua/tag_bindings/tag_binding_rules.hpp; what differs from type to type is the definition
file. A key is found by a switch on its length and on the few bytes that tell the keys of that length
apart, then one comparison, so that finding the last key costs what finding the first does.
"""
from .model import SCALARS, class_value, snake_name

PART_COUNT = 8
HEADER = "include/vornelt/plugins/lua_tag_bindings.hpp"
TABLES = "plugins/lua/tag_bindings/lua_tag_binding_tables.hpp"
FOLDER = "plugins/lua/tag_bindings"

SCALAR_TYPES = {"float": "float", "int8": "std::int8_t", "uint8": "std::uint8_t", "int16": "std::int16_t",
                "uint16": "std::uint16_t", "int32": "std::int32_t", "uint32": "std::uint32_t"}
# Kinds read as a table of two, and how each is written.
PAIRS = {"float_bounds": ("float", "write_array<float, 2>"),
         "int16_bounds": ("std::int16_t", "write_array<std::int16_t, 2>"),
         "angle_bounds": ("float", "write_partial_float_bounds")}
ENGINE_VALUES = ("TagDependency", "TagDataOffset")


def index_name(type_name):
    return f"lua_engine_{snake_name(type_name)}__index"


def newindex_name(type_name):
    return f"lua_engine_{snake_name(type_name)}__newindex"


def pusher_name(type_name):
    return f"lua_push_meta_engine_{snake_name(type_name)}"


def enumeration_names(enum_name):
    stem = f"lua_engine_{snake_name(enum_name)}"
    return f"{stem}_to_string", f"{stem}_from_string"


def lua_text(enum_name, value):
    """A value's Lua string: the enumeration's snake name, an underscore and the value's text."""
    return f"{snake_name(enum_name)}_{value}"


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def char_literal(character):
    if character.isalnum() or character in "_ ":
        return f"'{character}'"
    return f"'\\x{ord(character):02X}'"


def reflexive_functions(structure, member):
    stem = f"{snake_name(structure.name)}_{member.key}"
    return f"{stem}_elements", f"{stem}_length"


# Key lookup ---------------------------------------------------------------------------------------------

def key_lookup(function, keys, indent="    "):
    """The body of `int function(const char *key, std::size_t length)`: the position of the key among
    `keys` (a list of distinct texts), -1 for any other text."""
    lines = [f"int {function}(const char *key, std::size_t length) noexcept {{"]
    by_length = {}
    for position, key in enumerate(keys):
        by_length.setdefault(len(key), []).append((key, position))
    if by_length:
        lines.append(f"{indent}switch(length) {{")
        for length in sorted(by_length):
            lines.append(f"{indent}case {length}:")
            lines.extend(_discriminate(by_length[length], length, indent + "    "))
        lines.append(f"{indent}default:")
        lines.append(f"{indent}    return -1;")
        lines.append(f"{indent}}}")
    else:
        lines.append(f"{indent}(void)key;")
        lines.append(f"{indent}(void)length;")
        lines.append(f"{indent}return -1;")
    lines.append("}")
    return lines


def _discriminate(group, length, indent):
    """Code that finds which of `group` (keys of one length with their positions) a key is."""
    if len(group) == 1:
        key, position = group[0]
        return [f"{indent}return string_compare_cstr(key, length, {literal(key)}) == 0 ? {position} : -1;"]
    # The byte that splits the group into the most parts; the earliest such byte.
    column = max(range(length), key=lambda c: (len({k[c] for k, _ in group}), -c))
    parts = {}
    for key, position in group:
        parts.setdefault(key[column], []).append((key, position))
    lines = [f"{indent}switch(key[{column}]) {{"]
    for character in sorted(parts):
        lines.append(f"{indent}case {char_literal(character)}:")
        lines.extend(_discriminate(parts[character], length, indent + "    "))
    lines.append(f"{indent}default:")
    lines.append(f"{indent}    return -1;")
    lines.append(f"{indent}}}")
    return lines


# Reads and writes of a member -------------------------------------------------------------------------

def read_rule(structure, member):
    """The expression that pushes the member of the structure at `data`."""
    at = f"data + 0x{member.offset:X}"
    kind = member.kind
    if kind in SCALARS:
        return f"read_scalar<{SCALAR_TYPES[kind]}>(state, {at})"
    if kind == "enum":
        return f"read_enum(state, {at}, TagBindingTexts::{snake_name(member.type)})"
    if kind in ("flags", "struct"):
        return f"read_proxy(state, {at}, {index_name(member.type)}, {newindex_name(member.type)})"
    if kind == "block":
        elements, length = reflexive_functions(structure, member)
        return f"read_reflexive(state, {at}, {elements}, {length})"
    if kind == "TagString":
        return f"read_tag_string(state, {at})"
    if kind == "TagClassInt":
        return f"read_tag_class(state, {at})"
    if kind == "ResourceHandle":
        return f"read_handle(state, {at})"
    if kind == "matrix":
        return f"read_matrix(state, {at})"
    if kind == "array":
        return f"read_array<{SCALAR_TYPES[member.of]}, {member.count}>(state, {at})"
    if kind in PAIRS:
        return f"read_array<{PAIRS[kind][0]}, 2>(state, {at})"
    # An engine value record: TagDependency, TagDataOffset, Point3D, ColorARGB, ...
    return f"read_value<Engine::{kind}>(state, {at}, {pusher_name(kind)})"


def write_rule(member):
    """The expression that stores argument 3 into the member, or refuses it."""
    if not member.settable:
        return "invalid_operation(state)"
    at = f"data + 0x{member.offset:X}"
    kind = member.kind
    if kind in SCALARS:
        return f"write_scalar<{SCALAR_TYPES[kind]}>(state, {at})"
    if kind == "enum":
        return f"write_enum(state, {at}, TagBindingTexts::{snake_name(member.type)})"
    if kind == "TagString":
        return f"write_tag_string(state, {at})"
    if kind == "TagClassInt":
        return f"write_tag_class(state, {at})"
    if kind == "matrix":
        return f"write_matrix(state, {at})"
    if kind == "array":
        return f"write_array<{SCALAR_TYPES[member.of]}, {member.count}>(state, {at})"
    if kind in PAIRS:
        return f"{PAIRS[kind][1]}(state, {at})"
    raise ValueError(f"{member.key}: a member of kind {kind} cannot be settable")


# Types --------------------------------------------------------------------------------------------------

def structure_code(definitions, structure):
    snake = snake_name(structure.name)
    base = definitions.structure.get(structure.base)
    unknown_read = f"{index_name(base.name)}(state)" if base else "unknown_field(state, key)"
    unknown_write = f"{newindex_name(base.name)}(state)" if base else "unknown_field(state, key)"
    out = []
    blocks = [m for m in structure.members if m.kind == "block"]
    if blocks:
        out.append("namespace {")
        out.append("")
        for m in blocks:
            elements, length = reflexive_functions(structure, m)
            element = definitions.structure[m.type]
            out.append(f"int {elements}(lua_State *state) {{")
            out.append(f"    return reflexive_element(state, {m.element_size}, {index_name(element.name)}, "
                       f"{newindex_name(element.name)});")
            out.append("}")
            out.append("")
            out.append(f"int {length}(lua_State *state) {{")
            out.append("    return reflexive_length(state);")
            out.append("}")
            out.append("")
        out.append("} // namespace")
        out.append("")
    out.append("namespace TagBindings::TagBindingKeys {")
    out.extend(key_lookup(snake, [m.key for m in structure.members]))
    out.append("} // namespace TagBindings::TagBindingKeys")
    out.append("")
    for name, rule, unknown in ((index_name(structure.name), lambda m: read_rule(structure, m), unknown_read),
                                (newindex_name(structure.name), write_rule, unknown_write)):
        rules = [rule(m) for m in structure.members]
        out.append(f"int {name}(lua_State *state) {{")
        if any("data + " in r for r in rules):
            out.append("    std::byte *data = proxy_address(state);")
        else:
            out.append("    proxy_address(state); // checked although no member is written through it")
        out.append("    const Key key = proxy_key(state);")
        out.append("    if(key.is_data()) {")
        out.append("        return read_nothing(state);")
        out.append("    }")
        if structure.members:
            out.append(f"    switch(TagBindingKeys::{snake}(key.text, key.length)) {{")
            for position, (m, r) in enumerate(zip(structure.members, rules)):
                out.append(f"    case {position}: // {m.key}")
                out.append(f"        return {r};")
            out.append("    default:")
            out.append(f"        return {unknown};")
            out.append("    }")
        else:
            out.append(f"    return {unknown};")
        out.append("}")
        out.append("")
    out.extend(pusher_code(structure.name))
    return out


def flag_set_code(flag_set):
    snake = snake_name(flag_set.name)
    out = ["namespace TagBindings::TagBindingKeys {"]
    out.extend(key_lookup(snake, flag_set.bits))
    out.append("} // namespace TagBindings::TagBindingKeys")
    out.append("")
    for name, rule in ((index_name(flag_set.name), "read_bit"), (newindex_name(flag_set.name), "write_bit")):
        out.append(f"int {name}(lua_State *state) {{")
        out.append("    std::byte *data = proxy_address(state);")
        out.append("    const Key key = proxy_key(state);")
        out.append("    if(key.is_data()) {")
        out.append("        return read_nothing(state);")
        out.append("    }")
        out.append(f"    const int bit = TagBindingKeys::{snake}(key.text, key.length);")
        out.append("    if(bit < 0) {")
        out.append("        return unknown_field(state, key);")
        out.append("    }")
        out.append(f"    return {rule}(state, data, static_cast<unsigned>(bit));")
        out.append("}")
        out.append("")
    out.extend(pusher_code(flag_set.name))
    return out


def pusher_code(type_name):
    return [f"void {pusher_name(type_name)}(lua_State *state, Engine::TagDefinitions::{type_name} &instance) {{",
            f"    push_proxy(state, &instance, {index_name(type_name)}, {newindex_name(type_name)});",
            "}",
            ""]


def all_types(definitions):
    return [("structure", s) for s in definitions.structures] + [("flags", f) for f in definitions.flag_sets]


def parts(definitions):
    """The types split into PART_COUNT runs of about the same number of keys, in file order."""
    types = all_types(definitions)
    weight = lambda t: 1 + (len(t[1].members) if t[0] == "structure" else len(t[1].bits))  # noqa: E731
    total = sum(weight(t) for t in types)
    runs, current, filled = [], [], 0
    for t in types:
        current.append(t)
        filled += weight(t)
        if filled >= total * (len(runs) + 1) / PART_COUNT and len(runs) < PART_COUNT - 1:
            runs.append(current)
            current = []
    runs.append(current)
    return runs


# Files ------------------------------------------------------------------------------------------------

def banner(source_name, what):
    return [f"// Generated by tools/codegen/generate_tag_definitions.py from {source_name}; do not edit.",
            f"// {what}"]


def header(definitions, source_name):
    out = banner(source_name, "The Lua tag bindings that vornelt.dll exports: for every tag structure and flag set its")
    out += ["// two accessors and its pusher, for every tag enumeration its two conversions, and the class",
            "// dispatch. A pusher leaves one new proxy of the instance on the stack: a table whose `_data` is the",
            "// instance's address, with a metatable holding the type's accessors; the proxy reads and writes",
            "// the instance in place.",
            "#pragma once",
            "",
            "#include <cstdint>",
            "#include <string>",
            "",
            "#include <lua.hpp>",
            "",
            "#include <vornelt/api.hpp>",
            "",
            "namespace Vornelt::Engine::TagDefinitions {",
            ""]
    out += [f"enum class {e.name} : std::uint16_t;" for e in definitions.enumerations]
    out.append("")
    out += [f"struct {name};" for _, t in all_types(definitions) for name in [t.name]]
    out += ["", "} // namespace Vornelt::Engine::TagDefinitions", "", "namespace Vornelt::Plugins {", "",
            "/// With the table {_tag_data, _tag_class, _tag_handle} of a tag on top of the stack: replaces it by",
            "/// the proxy of the tag's root structure, chosen by its class, or by nil for a class without one.",
            "VORNELT_API void lua_engine_attach_tag_data_metatable(lua_State *state);",
            "",
            "/// The __newindex of every reflexive proxy: \"Invalid operation\".",
            "VORNELT_API int lua_engine_tag_reflexive__newindex(lua_State *state);",
            ""]
    for _, t in all_types(definitions):
        out.append(f"VORNELT_API int {index_name(t.name)}(lua_State *state);")
        out.append(f"VORNELT_API int {newindex_name(t.name)}(lua_State *state);")
        out.append(f"VORNELT_API void {pusher_name(t.name)}(lua_State *state, "
                   f"Engine::TagDefinitions::{t.name} &instance);")
    out += ["",
            "// Each enumeration's value as its Lua string (\"unknown\" for a value without one), and the value",
            "// of the string equal to a text: any other text throws std::runtime_error with the message",
            "// \"Unknown value for <Enum> enum\"."]
    for e in definitions.enumerations:
        to_string, from_string = enumeration_names(e.name)
        cpp = f"Engine::TagDefinitions::{e.name}"
        out.append(f"VORNELT_API std::string {to_string}({cpp} value);")
        out.append(f"VORNELT_API {cpp} {from_string}(std::string text);")
    out += ["", "} // namespace Vornelt::Plugins", ""]
    return "\n".join(out)


def tables(definitions, source_name):
    out = banner(source_name, "What the generated tag bindings share: the strings of every tag enumeration and the")
    out += ["// key lookup of every structure and flag set (the position of a key among the type's own members",
            "// or bits, -1 for a key that is none of them).",
            "#pragma once",
            "",
            "#include <cstddef>",
            "",
            '#include "plugins/lua/tag_bindings/tag_binding_rules.hpp"',
            "",
            "namespace Vornelt::Plugins::TagBindingTexts {",
            ""]
    out += [f"extern const TagBindings::EnumerationTexts {snake_name(e.name)};" for e in definitions.enumerations]
    out += ["", "} // namespace Vornelt::Plugins::TagBindingTexts", "",
            "namespace Vornelt::Plugins::TagBindings::TagBindingKeys {", ""]
    out += [f"int {snake_name(t.name)}(const char *key, std::size_t length) noexcept;"
            for _, t in all_types(definitions)]
    out += ["", "} // namespace Vornelt::Plugins::TagBindings::TagBindingKeys", ""]
    return "\n".join(out)


def source_prologue(source_name, what):
    return banner(source_name, what) + [
        "#include <vornelt/plugins/lua_tag_bindings.hpp>",
        "",
        '#include "engine/tag_definitions/tag_definitions.hpp"',
        '#include "plugins/lua/tag_bindings/engine_value_proxies.hpp"',
        '#include "plugins/lua/tag_bindings/lua_tag_binding_tables.hpp"',
        "",
        "namespace Vornelt::Plugins {",
        "",
        "using namespace TagBindings;",
        "",
    ]


def part_source(definitions, source_name, run, number):
    out = source_prologue(source_name, f"The accessors, key lookups and pushers of tag types, part {number} of "
                          f"{PART_COUNT}.")
    for what, t in run:
        out += structure_code(definitions, t) if what == "structure" else flag_set_code(t)
    out += ["} // namespace Vornelt::Plugins", ""]
    return "\n".join(out)


def enumerations_source(definitions, source_name):
    out = banner(source_name, "The strings of the tag enumerations and their conversions.")
    out += ["#include <stdexcept>",
            "#include <string_view>",
            "",
            "#include <vornelt/plugins/lua_tag_bindings.hpp>",
            "",
            '#include "engine/tag_definitions/tag_definitions.hpp"',
            '#include "plugins/lua/tag_bindings/lua_tag_binding_tables.hpp"',
            "",
            "namespace Vornelt::Plugins {",
            "",
            "namespace {",
            ""]
    for e in definitions.enumerations:
        out.append(f"constexpr std::string_view {snake_name(e.name)}_texts[] = {{")
        out += [f"    {literal(lua_text(e.name, v))}," for v in e.values]
        out.append("};")
        out.append("")
    out += ["} // namespace", "", "namespace TagBindingTexts {", ""]
    for e in definitions.enumerations:
        snake = snake_name(e.name)
        out.append(f"const TagBindings::EnumerationTexts {snake}{{{snake}_texts, {len(e.values)}, "
                   f"{literal('Unknown value for ' + e.name + ' enum')}}};")
    out += ["", "} // namespace TagBindingTexts", ""]
    for e in definitions.enumerations:
        snake = snake_name(e.name)
        to_string, from_string = enumeration_names(e.name)
        cpp = f"Engine::TagDefinitions::{e.name}"
        out += [f"std::string {to_string}({cpp} value) {{",
                f"    return std::string(TagBindingTexts::{snake}.text(static_cast<std::uint16_t>(value)));",
                "}",
                "",
                f"{cpp} {from_string}(std::string text) {{",
                f"    const int value = TagBindingTexts::{snake}.find(text);",
                "    if(value < 0) {",
                f"        throw std::runtime_error(TagBindingTexts::{snake}.unknown);",
                "    }",
                f"    return static_cast<{cpp}>(value);",
                "}",
                ""]
    out += ["} // namespace Vornelt::Plugins", ""]
    return "\n".join(out)


def dispatch_source(definitions, source_name):
    out = banner(source_name, "The class dispatch: the accessors of each tag class's root structure.")
    out += ["#include <cstdint>",
            "",
            "#include <vornelt/plugins/lua_tag_bindings.hpp>",
            "",
            '#include "engine/tag_definitions/tag_definitions.hpp"',
            '#include "plugins/lua/tag_bindings/tag_binding_rules.hpp"',
            "",
            "namespace Vornelt::Plugins {",
            "",
            "void lua_engine_attach_tag_data_metatable(lua_State *state) {",
            '    lua_getfield(state, -1, "_tag_class");',
            "    const auto tag_class = static_cast<std::uint32_t>(luaL_checkinteger(state, -1));",
            "    lua_settop(state, -2);",
            "    lua_CFunction index = nullptr;",
            "    lua_CFunction newindex = nullptr;",
            "    std::uint32_t size = 0;",
            "    switch(tag_class) {"]
    by_root = {}
    for c in sorted(definitions.classes, key=lambda c: class_value(c.code)):
        out.append(f"    case 0x{class_value(c.code):08X}: // {c.code}")
        out.append(f"        index = {index_name(c.root)};")
        out.append(f"        newindex = {newindex_name(c.root)};")
        out.append(f"        size = sizeof(Engine::TagDefinitions::{c.root});")
        out.append("        break;")
        by_root.setdefault(c.root, []).append(c.code)
    out += ["    default:",
            "        break;",
            "    }",
            "    if(index == nullptr) {",
            "        lua_pushnil(state);",
            "    }",
            "    else {",
            '        lua_getfield(state, -1, "_tag_data");',
            "        void *address = lua_touserdata(state, -1);",
            "        lua_settop(state, -2);",
            "        TagBindings::push_root_proxy(state, address, size, index, newindex);",
            "    }",
            "    // The proxy (or nil) takes the place of the tag's table.",
            "    lua_rotate(state, -2, -1);",
            "    lua_settop(state, -2);",
            "}",
            "",
            "} // namespace Vornelt::Plugins",
            ""]
    return "\n".join(out)


def exports(definitions):
    """The names that vornelt.dll exports for the tag bindings, as c++filt writes them, one a line."""
    names = ["Vornelt::Plugins::lua_engine_attach_tag_data_metatable(lua_State*)",
             "Vornelt::Plugins::lua_engine_tag_reflexive__newindex(lua_State*)"]
    for _, t in all_types(definitions):
        names.append(f"Vornelt::Plugins::{index_name(t.name)}(lua_State*)")
        names.append(f"Vornelt::Plugins::{newindex_name(t.name)}(lua_State*)")
        names.append(f"Vornelt::Plugins::{pusher_name(t.name)}(lua_State*, "
                     f"Vornelt::Engine::TagDefinitions::{t.name}&)")
    for e in definitions.enumerations:
        to_string, from_string = enumeration_names(e.name)
        cpp = f"Vornelt::Engine::TagDefinitions::{e.name}"
        names.append(f"Vornelt::Plugins::{to_string}[abi:cxx11]({cpp})")
        names.append(f"Vornelt::Plugins::{from_string}(std::__cxx11::basic_string<char, std::char_traits<char>, "
                     f"std::allocator<char> >)")
    return "\n".join(names) + "\n"


def test_cases(definitions, source_name):
    """For the tests: every type's name with its accessors, pusher and key lookup, and every enumeration's
    with its conversions, so that a test can reach them by name."""
    out = banner(source_name, "Every tag type's bindings by its name, for the tests.")
    out += ["#include <stdexcept>",
            "#include <utility>",
            "",
            "#include <vornelt/plugins/lua_tag_bindings.hpp>",
            "",
            '#include "engine/tag_definitions/tag_definitions.hpp"',
            '#include "plugins/lua/tag_bindings/lua_tag_binding_tables.hpp"',
            '#include "tag_binding_cases.hpp"',
            "",
            "namespace VorneltTest {",
            "",
            "const std::vector<TagBindingCase> &tag_binding_cases() {",
            "    using namespace Vornelt::Plugins;",
            "    namespace Types = Vornelt::Engine::TagDefinitions;",
            "    static const std::vector<TagBindingCase> cases = {"]
    for _, t in all_types(definitions):
        snake = snake_name(t.name)
        out.append(f"        {{{literal(t.name)}, sizeof(Types::{t.name}), {index_name(t.name)}, "
                   f"{newindex_name(t.name)},")
        out.append(f"         [](lua_State *state, void *instance) {{ {pusher_name(t.name)}(state, "
                   f"*static_cast<Types::{t.name} *>(instance)); }},")
        out.append(f"         TagBindings::TagBindingKeys::{snake}}},")
    out += ["    };", "    return cases;", "}", "",
            "const std::vector<TagEnumerationCase> &tag_enumeration_cases() {",
            "    using namespace Vornelt::Plugins;",
            "    namespace Types = Vornelt::Engine::TagDefinitions;",
            "    static const std::vector<TagEnumerationCase> cases = {"]
    for e in definitions.enumerations:
        to_string, from_string = enumeration_names(e.name)
        out.append(f"        {{{literal(e.name)}, {len(e.values)},")
        out.append(f"         [](std::uint16_t value) {{ return {to_string}(static_cast<Types::{e.name}>(value)); }},")
        out.append(f"         [](std::string text) {{ return static_cast<std::uint16_t>({from_string}(std::move(text))); }}}},")
    out += ["    };", "    return cases;", "}", "",
            "const TagBindingCase &tag_binding_case(const std::string &name) {",
            "    for(const TagBindingCase &c : tag_binding_cases()) {",
            "        if(c.name == name) {",
            "            return c;",
            "        }",
            "    }",
            '    throw std::out_of_range("no tag type " + name);',
            "}", "",
            "const TagEnumerationCase &tag_binding_enumeration(const std::string &name) {",
            "    for(const TagEnumerationCase &c : tag_enumeration_cases()) {",
            "        if(c.name == name) {",
            "            return c;",
            "        }",
            "    }",
            '    throw std::out_of_range("no tag enumeration " + name);',
            "}", "", "} // namespace VorneltTest", ""]
    return "\n".join(out)


def generate(definitions, source_name):
    """The files of this pass, by their paths under the generated folder."""
    files = [(HEADER, header(definitions, source_name)), (TABLES, tables(definitions, source_name))]
    for number, run in enumerate(parts(definitions), 1):
        files.append((f"{FOLDER}/lua_tag_bindings_{number}.cpp", part_source(definitions, source_name, run, number)))
    files.append((f"{FOLDER}/lua_tag_enumerations.cpp", enumerations_source(definitions, source_name)))
    files.append((f"{FOLDER}/lua_tag_class_dispatch.cpp", dispatch_source(definitions, source_name)))
    files.append((f"{FOLDER}/lua_tag_binding_exports.txt", exports(definitions)))
    files.append((f"{FOLDER}/lua_tag_binding_cases.cpp", test_cases(definitions, source_name)))
    return files
