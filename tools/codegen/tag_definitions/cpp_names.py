"""The C++ names of the tag members, shared by the C++ passes."""
import re

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "const", "constexpr", "continue", "default", "delete", "do", "double", "else", "enum", "explicit",
    "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "not", "operator", "or", "private", "protected", "public",
    "register", "return", "short", "signed", "sizeof", "static", "struct", "switch", "template",
    "this", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "while", "xor",
}


def member_name(key):
    """The C++ name of a member: its Lua key in snake case ("maps_4Stage" gives maps_4_stage)."""
    name = re.sub(r"(?<=[^_])([A-Z])", r"_\1", key).lower()
    return name + "_" if name in CPP_KEYWORDS else name


def name_members(definitions):
    """Gives every member its C++ name, unique within its structure and the structure's bases."""
    named = set()

    def name(structure):
        if structure.name in named:
            return
        named.add(structure.name)
        chain = definitions.base_chain(structure)
        for base in chain:
            name(base)
        taken = {m.cpp_name for base in chain for m in base.members}
        for member in structure.members:
            cpp_name = member_name(member.key)
            while cpp_name in taken:
                cpp_name += "_"
            member.cpp_name = cpp_name
            taken.add(cpp_name)

    for structure in definitions.structures:
        name(structure)
