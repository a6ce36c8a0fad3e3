"""Generator pass: the three tag walkers as straight code, one walk function per structure and walker
and one case per tag class. Nothing of the layout is looked up while a walk runs.

Each walker acts on some member kinds only (the actions are the hand-written Rebase, Resolve and Copy
of tag_walk_actions.hpp), and a structure gets a walk function for a walker only when that walker has
something to do in its tree; a block whose elements need nothing is acted on without a loop.
"""
from . import cpp_names
from .model import WALKED_KINDS


class Walker:
    def __init__(self, name, action_type, acts_on, walks_blocks_of_no_interest):
        self.name = name                    # rebase, resolve or copy
        self.action_type = action_type      # the C++ type of the actions
        self.acts_on = acts_on              # member kinds the walker acts on besides blocks
        # Rebasing moves and the deep copy copies every non-empty block; resolution only walks one.
        self.acts_on_every_block = walks_blocks_of_no_interest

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
            if walker.name in c.walkers:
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


def class_value(code):
    """A class code as the game's 32-bit number: the first character in the high byte."""
    value = 0
    for ch in code:
        value = value << 8 | ord(ch)
    return value


def walked_structure_count(definitions):
    """The number of walk layouts: the structures that a walk meets as a root or an element, or that add
    members of their own to what they extend, and that hold at least one member that a walker visits."""
    met = {c.root for c in definitions.classes}
    met.update(m.type for s in definitions.structures for m in s.members if m.kind in ("block", "struct"))
    count = 0
    for s in definitions.structures:
        own = any(m.kind in WALKED_KINDS for m in s.members)
        inherited = any(m.kind in WALKED_KINDS for m in definitions.all_members(s))
        if own or (s.name in met and inherited):
            count += 1
    return count


def generate(definitions, source_name):
    cpp_names.name_members(definitions)
    plans = [WalkPlan(definitions, w) for w in WALKERS]
    out = [f"// Generated by tools/codegen/generate_tag_definitions.py from {source_name}; do not edit.",
           "// The tag walkers: for each walker one walk function per structure whose tree it acts on, and",
           "// one case per tag class it handles.",
           '#include "engine/tag_definitions/tag_walkers.hpp"',
           "",
           '#include "engine/tag_definitions/tag_definitions.hpp"',
           '#include "engine/tag_definitions/tag_walk_actions.hpp"',
           "",
           "namespace Vornelt::Engine::TagDefinitions {",
           "namespace {",
           ""]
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
    out.append("} // namespace")
    out.append("")
    rebase, resolve, copy = plans
    out.append("void rebase_class_tree(TagClassInt primary_class, std::byte *data, const Rebase &action) {")
    out.append("    switch(static_cast<std::uint32_t>(primary_class)) {")
    out.extend(_cases(definitions, rebase, "        {walk}(*reinterpret_cast<{root} *>(data), action);", "        return;"))
    out.append("    default:")
    out.append("        return;")
    out.append("    }")
    out.append("}")
    out.append("")
    out.append("void resolve_class_tree(TagClassInt primary_class, std::byte *data, const Resolve &action) {")
    out.append("    switch(static_cast<std::uint32_t>(primary_class)) {")
    out.extend(_cases(definitions, resolve, "        {walk}(*reinterpret_cast<{root} *>(data), action);", "        return;"))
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


def _cases(definitions, plan, walk_line, end_line):
    lines = []
    for c in definitions.classes:
        if plan.walker.name not in c.walkers:
            continue
        root = definitions.structure[c.root]
        lines.append(f"    case 0x{class_value(c.code):08X}: // {c.code}")
        lines.append(walk_line.format(walk=plan.walker.function(), root=root.name))
        lines.append(end_line)
    return lines
