// Every tag type's Lua bindings by the type's name (its accessors, its pusher and its key lookup) and every
// tag enumeration's conversions by its name. The tables are generated from the tag definition file with the
// bindings (lua_tag_binding_cases.cpp in the build tree); what a type's keys are, and what each must do,
// the tests take from the file itself (tag_reference.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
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

struct TagEnumerationCase {
    const char *name;
    std::uint16_t count;
    std::string (*to_string)(std::uint16_t value);
    /// Throws std::runtime_error for a text that names no value.
    std::uint16_t (*from_string)(std::string text);
};

const std::vector<TagEnumerationCase> &tag_enumeration_cases();

/// The case of an enumeration's name; throws std::out_of_range for a name without one.
const TagEnumerationCase &tag_binding_enumeration(const std::string &name);

/// The case of a type name; throws std::out_of_range for a name without one.
const TagBindingCase &tag_binding_case(const std::string &name);

} // namespace VorneltTest
