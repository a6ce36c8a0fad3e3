#!/usr/bin/env python3
"""vornelt.dll exports every Lua tag binding under its qualified name: each accessor, pusher and
enumeration conversion of the generated list, named by the snake-name rule.

    tag_binding_exports_test.py OBJDUMP CXXFILT LIBRARY EXPORTS_LIST
"""
import re
import subprocess
import sys


def exported_names(objdump, cxxfilt, library):
    dump = subprocess.run([objdump, "-p", library], capture_output=True, text=True, check=True).stdout
    table = dump[dump.index("[Ordinal/Name Pointer] Table"):]
    names = re.findall(r"^\s*\[\s*\d+\] (\S+)$", table, re.MULTILINE)
    demangled = subprocess.run([cxxfilt, "-n"], input="\n".join(names) + "\n", capture_output=True, text=True,
                               check=True).stdout
    return set(demangled.splitlines())


def main(objdump, cxxfilt, library, exports_list):
    wanted = [line for line in open(exports_list, encoding="utf-8").read().splitlines() if line]
    exported = exported_names(objdump, cxxfilt, library)
    missing = [name for name in wanted if name not in exported]
    for name in missing[:20]:
        print(f"not exported: {name}", file=sys.stderr)
    examples = ["Vornelt::Plugins::lua_engine_u_i_widget_definition_flags__index(lua_State*)",
                "Vornelt::Plugins::lua_push_meta_engine_scenario_structure_b_s_p_compiled_header(lua_State*, "
                "Vornelt::Engine::TagDefinitions::ScenarioStructureBSPCompiledHeader&)",
                "Vornelt::Plugins::lua_engine_model_collision_geometry_b_s_p2_d_node__newindex(lua_State*)",
                "Vornelt::Plugins::lua_engine_attach_tag_data_metatable(lua_State*)"]
    for name in examples:
        if name not in wanted:
            print(f"not in the list: {name}", file=sys.stderr)
            missing.append(name)
    if missing:
        return 1
    counts = {"__index": 0, "__newindex": 0, "lua_push_meta_engine_": 0, "_to_string": 0, "_from_string": 0}
    for name in wanted:
        for part in counts:
            counts[part] += part + "(" in name or part + "[" in name or (part.startswith("lua_push") and part in name)
    print(f"{len(wanted)} tag binding exports: " + ", ".join(f"{count} {part}" for part, count in counts.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
