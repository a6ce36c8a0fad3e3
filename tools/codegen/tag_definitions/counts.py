"""What the tag definition file holds, counted as the tables are counted."""
from .model import WALKED_KINDS


def summary(d):
    keys = sum(len(s.members) for s in d.structures)
    blocks = sum(1 for s in d.structures for m in s.members if m.kind == "block")
    values = sum(len(e.values) for e in d.enumerations)
    roots = len({c.root for c in d.classes})
    return (f"{len(d.structures) + len(d.flag_sets)} types ({len(d.structures)} structures, "
            f"{len(d.flag_sets)} flag sets), {keys} Lua keys, {len(d.enumerations)} enumerations with "
            f"{values} value texts, {blocks} block members, {len(d.classes)} tag class codes with "
            f"{roots} root structures, walk layouts of {walked_structure_count(d)} structures")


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
