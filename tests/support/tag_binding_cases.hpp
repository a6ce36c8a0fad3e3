// Every tag type's Lua bindings by the type's name: its accessors, its pusher and its key lookup. The table
// is generated from the tag definition file with the bindings (lua_tag_binding_cases.cpp in the build tree);
// what a type's keys are, and what each must do, the tests take from the file itself (tag_reference.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <lua.hpp>

namespace VorneltTest {

struct TagBindingCase {
    const char *name;
    std::size_t size;
    lua_CFunction index;
    lua_CFunction newindex;
    /// The type's pusher, on an instance at the address.
    void (*push)(lua_State *state, void *instance);
    /// The position of a key among the type's own members (or bits), -1 for none.
    int (*key)(const char *key, std::size_t length) noexcept;
};

const std::vector<TagBindingCase> &tag_binding_cases();

/// The case of a type name; throws std::out_of_range for a name without one.
const TagBindingCase &tag_binding_case(const std::string &name);

} // namespace VorneltTest
