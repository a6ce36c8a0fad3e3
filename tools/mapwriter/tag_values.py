"""Tags laid out from the tag definitions (src/engine/tag_definitions/tag_definitions.json): a tag's
root structure given by the values of its members by Lua key, with blocks as lists of their elements'
values. The result is the writer's own STRUCTURE form, so the description goes on as any other.

    {"class": "bitm", "path": "ui\\\\shell\\\\cursor",
     "values": {"usage": "light_map", "flags": ["half_hud_scale"], "bumpHeight": 0.5,
                "processedPixelData": {"hex": "00112233", "file_offset": "0x800"},
                "bitmapData": [{"width": 64, "bitmapTagHandle": {"class": "bitm", "path": "ui\\\\x"}}]}}

A value, by the member's kind:
  integers        a number or an EXPR          float   a number
  enum            a value text or a number     flags   a list of bit names, or a number
  TagString       a text of at most 31 characters
  TagClassInt     a class code ("bitm") or a number
  ResourceHandle  a TAGREF (the tag's handle), "none", or {"value": EXPR}
  TagDependency   a TAGREF or null; {"tag": TAGREF, "handle": EXPR or "none"} refers to the tag with
                  another handle
  TagDataOffset   {"hex": "...", "external": EXPR, "file_offset": EXPR}: its bytes go into the tag data;
                  {"size": N, "external": EXPR, "file_offset": EXPR} has none in memory (pointer 0)
  block           a list of the elements' values; {"count": EXPR, "elements": EXPR} writes the two
                  words as they stand, for a block that breaks the rules
  arrays, bounds, the matrix and the engine's value records: a list of numbers, element by element
  any kind        {"hex": "..."}: the member's bytes
Dependencies and handles that the values leave out refer to no tag (a dependency of class and handle
none with a path of 0, a handle of none); the other members left out are 0. A structure's values may
hold "_bytes" instead: its initial bytes in hex, under the members' values.
A TAGREF is a tag index or {"class": ..., "path": ...} of a tag of the map.
"""
import sys
from pathlib import Path

from .description import DescriptionError, class_code

ROOT = Path(__file__).resolve().parents[2]
DEFINITIONS_PATH = ROOT / "src" / "engine" / "tag_definitions" / "tag_definitions.json"
sys.path.insert(0, str(ROOT / "tools" / "codegen"))
from tag_definitions import model  # noqa: E402

INTEGER_KINDS = {"int8": "i8", "uint8": "u8", "int16": "i16", "uint16": "u16", "int32": "i32", "uint32": "u32"}
FLAG_KINDS = {8: "u8", 16: "u16", 32: "u32"}
# The components of the engine's value records that are not floats; the others are made of floats.
VALUE_COMPONENTS = {"Point2DInt": ("i16", 2), "Rectangle2D": ("i16", 2), "ColorARGBInt": ("u8", 1)}
NONE = 0xFFFFFFFF
NULL_VALUES = {"TagDependency": None, "ResourceHandle": "none"}

_definitions = None


def definitions():
    """The tag definitions, loaded once."""
    global _definitions
    if _definitions is None:
        _definitions = model.load(DEFINITIONS_PATH)
    return _definitions


def root_structure(class_text, values, where, tags=()):
    """The STRUCTURE form of the root of a tag of class `class_text`, from its values; `tags` are the
    map's tag objects, for the references by class and path."""
    d = definitions()
    code = class_text.ljust(4) if isinstance(class_text, str) else class_text
    tag_class = next((c for c in d.classes if c.code == code), None)
    if tag_class is None:
        raise DescriptionError(f"{where}: class {class_text!r} has no root structure in the tag definitions")
    return _Layout(tags).structure(d.structure[tag_class.root], values, where)


class _Layout:
    def __init__(self, tags):
        self.tags = list(tags)

    def structure(self, s, values, where):
        if not isinstance(values, dict):
            raise DescriptionError(f"{where}: the values of {s.name} are an object by Lua key, not {values!r}")
        members = {m.key: m for m in definitions().all_members(s)}
        for key in values:
            if key not in members and key not in ("about", "_bytes"):
                raise DescriptionError(f"{where}: {s.name} has no member {key!r}")
        fields = []
        for key, m in members.items():
            if key in values:
                fields += self.fields(m, values[key], f"{where}.{key}")
            elif m.kind in NULL_VALUES and "_bytes" not in values:
                # A reference that the values leave out refers to no tag, as a new tag's do.
                fields += self.fields(m, NULL_VALUES[m.kind], f"{where}.{key}")
        result = {"size": s.size, "fields": fields}
        if "_bytes" in values:
            result["hex"] = values["_bytes"]
        return result

    def fields(self, m, value, where):
        d = definitions()
        at, kind = m.offset, m.kind
        if isinstance(value, dict) and set(value) == {"hex"} and kind != "TagDataOffset":
            return [{"at": at, "bytes": value["hex"]}]
        if kind in INTEGER_KINDS:
            return [{"at": at, INTEGER_KINDS[kind]: value}]
        if kind == "float":
            return [{"at": at, "f32": _number(value, where)}]
        if kind == "enum":
            return [{"at": at, "u16": self.named(value, d.enumeration[m.type].values, m.type, where)}]
        if kind == "flags":
            flag_set = d.flag_set[m.type]
            if isinstance(value, list):
                value = sum(1 << self.named(bit, flag_set.bits, m.type, where) for bit in value)
            return [{"at": at, FLAG_KINDS[flag_set.width]: value}]
        if kind == "TagString":
            if not isinstance(value, str) or len(value.encode("latin-1")) > 31:
                raise DescriptionError(f"{where}: a name is a text of at most 31 characters")
            return [{"at": at, "text": value, "size": 32}]
        if kind == "TagClassInt":
            return [{"at": at, "u32": class_code(value, where) if isinstance(value, str) else value}]
        if kind == "ResourceHandle":
            if value == "none":
                return [{"at": at, "u32": NONE}]
            if isinstance(value, dict) and set(value) == {"value"}:
                return [{"at": at, "u32": value["value"]}]
            return [{"at": at, "handle": value}]
        if kind == "TagDependency":
            if isinstance(value, dict) and "tag" in value:
                return self.dependency(at, value, where)
            return [{"at": at, "dependency": value}]
        if kind == "TagDataOffset":
            if not isinstance(value, dict) or not set(value) <= {"hex", "size", "external", "file_offset"} or \
                    ("hex" in value) == ("size" in value):
                raise DescriptionError(f"{where}: a data blob is {{\"hex\" or \"size\", \"external\", "
                                       "\"file_offset\"}")
            if "hex" in value:
                return [{"at": at, "data": value}]
            return [{"at": at, "u32": value.get("size", 0)}, {"at": at + 4, "u32": value.get("external", 0)},
                    {"at": at + 8, "u32": value.get("file_offset", 0)}, {"at": at + 12, "u32": 0}]
        if kind == "block":
            if isinstance(value, dict) and set(value) <= {"count", "elements"}:
                return [{"at": at, "u32": value.get("count", 0)}, {"at": at + 4, "u32": value.get("elements", 0)}]
            if not isinstance(value, list):
                raise DescriptionError(f"{where}: a block is a list of its elements' values")
            element = d.structure[m.type]
            elements = [self.structure(element, item, f"{where}[{index}]") for index, item in enumerate(value)]
            return [{"at": at, "block": {"element_size": m.element_size, "elements": elements}}]
        if kind == "struct":
            nested = self.structure(d.structure[m.type], value, where)
            return [dict(f, at=f["at"] + at) for f in nested["fields"]]
        return self.numbers(m, value, where)

    def dependency(self, at, value, where):
        """A dependency on a tag of the map with a handle of its own: the four words one by one."""
        index = self.tag_index(value["tag"], where)
        tag = self.tags[index]
        handle = NONE if value.get("handle") == "none" else value.get("handle", f"handle[{index}]")
        return [{"at": at, "u32": class_code(tag["class"], where)}, {"at": at + 4, "u32": f"path[{index}]"},
                {"at": at + 8, "u32": len(tag["path"].encode("latin-1"))}, {"at": at + 12, "u32": handle}]

    def tag_index(self, reference, where):
        if isinstance(reference, int) and not isinstance(reference, bool):
            if 0 <= reference < len(self.tags):
                return reference
        elif isinstance(reference, dict):
            for index, tag in enumerate(self.tags):
                if class_code(tag.get("class", ""), where) == class_code(reference.get("class", ""), where) and \
                        tag.get("path") == reference.get("path"):
                    return index
        raise DescriptionError(f"{where}: no tag {reference!r} in the map")

    @staticmethod
    def named(value, names, type_name, where):
        if isinstance(value, str):
            if value not in names:
                raise DescriptionError(f"{where}: {value!r} is no name of {type_name}")
            return names.index(value)
        return value

    @staticmethod
    def numbers(m, value, where):
        """Arrays, bounds, the matrix and the value records: a list of numbers, element by element."""
        kind = m.kind
        if kind == "array":
            component, width = INTEGER_KINDS.get(m.of, "f32"), model.SCALARS[m.of][0]
        elif kind == "int16_bounds":
            component, width = "i16", 2
        else:
            component, width = VALUE_COMPONENTS.get(kind, ("f32", 4))
        count = m.size // width
        if not isinstance(value, list) or len(value) != count:
            raise DescriptionError(f"{where}: a {kind} is a list of {count} numbers")
        return [{"at": m.offset + index * width, component: _number(item, where) if component == "f32" else item}
                for index, item in enumerate(value)]


def _number(value, where):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise DescriptionError(f"{where}: not a number: {value!r}")
    return float(value)
