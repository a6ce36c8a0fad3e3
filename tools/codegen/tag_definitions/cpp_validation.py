"""Generator pass: the validating walk, a dry walk over a tag's tree as a map file holds it (its
addresses still those of the game's tag data address), for tag data read from a file into a buffer.

It follows the trees that the deep copy follows, through every block whose elements hold a block, a
dependency or a data blob, and hands each piece to the hand-written actions of tag_validation.hpp
(Validate), which check it against the buffer and hand back where its bytes lie there; nothing is
written. One case per class that the deep copy handles.
"""
from . import cpp_names
from .cpp_walkers import WalkPlan, Walker, class_value, walk_file_start, walk_functions

VALIDATE = Walker("validate", "Validate", {"TagDependency", "TagDataOffset"}, True, classes_of="copy")


def generate(definitions, source_name):
    cpp_names.name_members(definitions)
    plan = WalkPlan(definitions, VALIDATE)
    out = walk_file_start(source_name, ["The validating walk: one walk function per structure whose tree holds "
                                        "a block, a dependency", "or a data blob, and one case per tag class that "
                                        "the deep copy handles."], "tag_validation.hpp")
    out.extend(walk_functions([plan]))
    out.append("} // namespace")
    out.append("")
    out.append("bool validate_class_tree(TagClassInt primary_class, std::uint32_t root, const Validate &action) {")
    out.append("    switch(static_cast<std::uint32_t>(primary_class)) {")
    for c in definitions.classes:
        if not VALIDATE.walks(c):
            continue
        root = definitions.structure[c.root]
        out.append(f"    case 0x{class_value(c.code):08X}: // {c.code}")
        if plan.has_work(root):
            out.append(f"        {VALIDATE.function()}(action.root<{root.name}>(root), action);")
        else:
            out.append(f"        action.root<{root.name}>(root);")
        out.append("        return true;")
    out.append("    default:")
    out.append("        return false;")
    out.append("    }")
    out.append("}")
    out.append("")
    out.append("} // namespace Vornelt::Engine::TagDefinitions")
    return "\n".join(out) + "\n"
