"""Generator pass: the three tag walkers as straight code, one walk function per structure and walker
and one case per tag class. Nothing of the layout is looked up while a walk runs.

Each walker acts on some member kinds only (the actions are the hand-written Rebase, Resolve and Copy
of tag_walk_actions.hpp), and a structure gets a walk function for a walker only when that walker has
something to do in its tree; a block whose elements need nothing is acted on without a loop.
"""
from . import cpp_names
from .model import class_value


class Walker:
    def __init__(self, name, action_type, acts_on, walks_blocks_of_no_interest, classes_of=None):
        self.name = name                    # rebase, resolve or copy
        self.action_type = action_type      # the C++ type of the actions
        self.acts_on = acts_on              # member kinds the walker acts on besides blocks
        # Rebasing moves and the deep copy copies every non-empty block; resolution only walks one.
        self.acts_on_every_block = walks_blocks_of_no_interest
        # The walker of the classes' lists whose classes this one walks (its own name by default).
        self.classes_of = classes_of or name

    def walks(self, tag_class):
        return self.classes_of in tag_class.walkers

    def function(self):
        return f"{self.name}_walk"


WALKERS = [
    Walker("rebase", "Rebase", {"TagDependency", "TagDataOffset"}, True),
    Walker("resolve", "Resolve", {"TagDependency", "ResourceHandle"}, False),
    Walker("copy", "Copy", {"TagDataOffset"}, True),
]

ACTION = {"TagDependency": "dependency", "TagDataOffset": "data", "ResourceHandle": "handle"}


class WalkPlan:
    """Which structures each walker walks, from the roots of the classes it handles."""

    def __init__(self, definitions, walker):
        self.d = definitions
        self.walker = walker
        self._has_work = {}
        self.walked = []
        seen = set()
        for c in definitions.classes:
            if walker.walks(c):
                self._reach(definitions.structure[c.root], seen)

    def has_work(self, structure):
        """Whether the walker does anything in the tree of this structure (its bases included)."""
        name = structure.name
        if name not in self._has_work:
            self._has_work[name] = False
            work = False
            for m in self.d.all_members(structure):
                if m.kind in self.walker.acts_on:
                    work = True
                elif m.kind == "block":
                    work = work or self.walker.acts_on_every_block or \
                        self.has_work(self.d.structure[m.type])
                elif m.kind == "struct":
                    work = work or self.has_work(self.d.structure[m.type])
            self._has_work[name] = work
        return self._has_work[name]

    def _reach(self, structure, seen):
        if structure.name in seen or not self.has_work(structure):
            return
        seen.add(structure.name)
        if structure.base is not None:
            self._reach(self.d.structure[structure.base], seen)
        for m in structure.members:
            if m.kind in ("block", "struct"):
                self._reach(self.d.structure[m.type], seen)
        self.walked.append(structure)

    def body(self, structure):
        w = self.walker
        lines = []
        base = self.d.structure.get(structure.base)
        if base is not None and self.has_work(base):
            lines.append(f"    {w.function()}(static_cast<{base.name} &>(s), action);")
        for m in structure.members:
            if m.kind in w.acts_on:
                lines.append(f"    action.{ACTION[m.kind]}(s.{m.cpp_name});")
            elif m.kind == "block":
                element = self.d.structure[m.type]
                if self.has_work(element):
                    lines.append(f"    for({element.name} &element : action.block(s.{m.cpp_name})) {{")
                    lines.append(f"        {w.function()}(element, action);")
                    lines.append("    }")
                elif w.acts_on_every_block:
                    lines.append(f"    action.block(s.{m.cpp_name});")
            elif m.kind == "struct" and self.has_work(self.d.structure[m.type]):
                lines.append(f"    {w.function()}(s.{m.cpp_name}, action);")
        return lines


def generate(definitions, source_name):
    cpp_names.name_members(definitions)
    plans = [WalkPlan(definitions, w) for w in WALKERS]
    out = walk_file_start(source_name, ["The tag walkers: for each walker one walk function per structure whose "
                                        "tree it acts on, and", "one case per tag class it handles."],
                          "tag_walk_actions.hpp")
    out.extend(walk_functions(plans))
    out.append("} // namespace")
    out.append("")
    rebase, resolve, copy = plans
    out.append("void rebase_class_tree(TagClassInt primary_class, std::byte *data, const Rebase &action) {")
    out.append("    switch(static_cast<std::uint32_t>(primary_class)) {")
    out.extend(_cases(definitions, rebase))
    out.append("    default:")
    out.append("        return;")
    out.append("    }")
    out.append("}")
    out.append("")
    out.append("void resolve_class_tree(TagClassInt primary_class, std::byte *data, const Resolve &action) {")
    out.append("    switch(static_cast<std::uint32_t>(primary_class)) {")
    out.extend(_cases(definitions, resolve))
    out.append("    default:")
    out.append("        return;")
    out.append("    }")
    out.append("}")
    out.append("")
    out.append("std::byte *copy_class_tree(TagClassInt primary_class, std::byte *data, const Copy &action) {")
    out.append("    switch(static_cast<std::uint32_t>(primary_class)) {")
    for c in definitions.classes:
        if "copy" not in c.walkers:
            continue
        root = definitions.structure[c.root]
        out.append(f"    case 0x{class_value(c.code):08X}: {{ // {c.code}")
        out.append(f"        std::byte *root = action.root(data, sizeof({root.name}));")
        if copy.has_work(root):
            out.append(f"        {copy.walker.function()}(*reinterpret_cast<{root.name} *>(root), action);")
        out.append("        return root;")
        out.append("    }")
    out.append("    default:")
    out.append("        return nullptr;")
    out.append("    }")
    out.append("}")
    out.append("")
    out.append("} // namespace Vornelt::Engine::TagDefinitions")
    return "\n".join(out) + "\n"


def walk_file_start(source_name, about, actions_header):
    """The first lines of a file of walks: what made it, what it holds, its includes, its namespaces."""
    return ([f"// Generated by tools/codegen/generate_tag_definitions.py from {source_name}; do not edit."] +
            [f"// {line}" for line in about] +
            [f'#include "engine/tag_definitions/{actions_header}"',
             "",
             '#include "engine/tag_definitions/tag_definitions.hpp"',
             "",
             "namespace Vornelt::Engine::TagDefinitions {",
             "namespace {",
             ""])


def walk_functions(plans):
    """The declarations, then the definitions, of the walk functions of the plans."""
    out = []
    for plan in plans:
        for s in plan.walked:
            out.append(f"void {plan.walker.function()}({s.name} &s, const {plan.walker.action_type} &action);")
        out.append("")
    for plan in plans:
        for s in plan.walked:
            out.append(f"void {plan.walker.function()}({s.name} &s, const {plan.walker.action_type} &action) {{")
            out.extend(plan.body(s))
            out.append("}")
            out.append("")
    return out


def _cases(definitions, plan):
    """The cases of a walker that returns nothing: each walks the root of its class."""
    lines = []
    for c in definitions.classes:
        if plan.walker.walks(c):
            lines.append(f"    case 0x{class_value(c.code):08X}: // {c.code}")
            lines.append(f"        {plan.walker.function()}(*reinterpret_cast<{c.root} *>(data), action);")
            lines.append("        return;")
    return lines
