// How a tag structure's Lua proxy reads and writes each kind of member, written once for the accessors that
// tools/codegen/tag_definitions/lua_bindings.py generates for every tag structure and flag set. A generated
// accessor takes the proxy's address and key here, finds the member by its key, and calls the rule of the
// member's kind with the member's address; everything a rule does to the Lua stack and to game memory is
// in this file.
//
// Every rule is a native Lua function's body: it checks the value before it stores anything (arrays and
// bounds excepted: their elements are stored one after the other), raises its errors with luaL_error
// while nothing with a destructor is alive, and returns the number of results, 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include <vornelt/engine/tag.hpp>

#include "plugins/lua/lua_numbers.hpp"

namespace Vornelt::Plugins::TagBindings {

/// A key's text, up to its first zero byte: keys are compared only that far.
struct Key {
    const char *text;
    std::size_t length;

    bool is_data() const noexcept { return length == 5 && std::memcmp(text, "_data", 5) == 0; }
};

/// The value strings of a tag enumeration, by value from 0.
struct EnumerationTexts {
    const std::string_view *texts;
    std::uint16_t count;
    /// "Unknown value for <Enum> enum".
    const char *unknown;

    /// The string of a value; "unknown" for a value without one.
    std::string_view text(std::uint16_t value) const noexcept { return value < count ? texts[value] : "unknown"; }

    /// The value of the first string equal to the whole text, or -1.
    int find(std::string_view text) const noexcept {
        for(std::uint16_t value = 0; value < count; value++) {
            if(texts[value] == text) {
                return value;
            }
        }
        return -1;
    }
};

/// Three-way comparison of a text of a given length with a zero-terminated name: the bytes of the common
/// length first, then the lengths; 0 means equal in bytes and length.
inline int string_compare_cstr(const char *text, std::size_t length, const char *name) noexcept {
    const std::size_t name_length = std::strlen(name);
    const int bytes = std::memcmp(text, name, length < name_length ? length : name_length);
    if(bytes != 0) {
        return bytes;
    }
    return length < name_length ? -1 : length > name_length ? 1 : 0;
}

/// A string of a zero-terminated text.
std::string string_from_cstr(const char *text);

[[noreturn]] void raise_error(lua_State *state, const char *text);

/// The proxy's address: its `_data` (argument 1), which must be a light userdata that is not null, of a
/// proxy made since the loaded map began to load ("The tag data of this proxy is of a map that is no
/// longer loaded" otherwise: tag data lives until the next map load); a script may have replaced or
/// removed either field, and then nothing is touched: "Invalid proxy".
std::byte *proxy_address(lua_State *state);

/// The key (argument 2) as text, a number turned into its text in place; "Invalid key type" for a key of
/// any other type.
Key proxy_key(lua_State *state);

/// A key that no member of the type (or of its bases) has: "Unknown field <key>".
[[noreturn]] int unknown_field(lua_State *state, Key key);

/// A write to a member that Lua may only read, or through a reflexive proxy: "Invalid operation".
[[noreturn]] int invalid_operation(lua_State *state);

/// "_data" read through an accessor gives nil; written, it changes nothing.
inline int read_nothing(lua_State *state) {
    lua_pushnil(state);
    return 1;
}

/// Pushes a new proxy of the structure or flag set at `address`: a table holding `_data` and a new
/// metatable holding `index`, `newindex` and the `_life` of the map load under way. [-0, +1, m]
void push_proxy(lua_State *state, void *address, lua_CFunction index, lua_CFunction newindex);

/// Pushes a new proxy of a tag's root structure of `size` bytes at `address`: with the structure's
/// accessors when all of its bytes lie in the loaded map's tag data, else with accessors that raise "The
/// root structure lies outside the tag data" for every key, so that nothing is read from there.
/// [-0, +1, m]
void push_root_proxy(lua_State *state, void *address, std::uint32_t size, lua_CFunction index, lua_CFunction newindex);

/// Pushes a new reflexive proxy of the reflexive record at `address`, with the member's element and
/// length functions and the shared read-only __newindex. [-0, +1, m]
void push_reflexive_proxy(lua_State *state, void *address, lua_CFunction elements, lua_CFunction length);

/// The bodies of a reflexive member's length function and element function: the count, and for the key
/// "count" the count too; for an integer index from 0 below the count a proxy of that element, with the
/// element type's accessors, when all of the block's elements lie in the loaded map's tag data ("The
/// block lies outside the tag data" otherwise).
int reflexive_length(lua_State *state);
int reflexive_element(lua_State *state, std::uint32_t element_size, lua_CFunction index, lua_CFunction newindex);

/// Gives the engine value proxy on the top of the stack the `_life` of the map load under way. [-0, +0, m]
void set_tag_data_life(lua_State *state);

template <typename Value>
Value load(const std::byte *address) noexcept {
    Value value;
    std::memcpy(&value, address, sizeof(Value));
    return value;
}

template <typename Value>
void store(std::byte *address, Value value) noexcept {
    std::memcpy(address, &value, sizeof(Value));
}

// Scalars --------------------------------------------------------------------------------------------------

/// The element of an array or bounds of this kind, read onto the stack and written from the stack. [-0, +1]
template <typename Scalar>
void push_scalar(lua_State *state, const std::byte *address) {
    if constexpr(std::is_same_v<Scalar, float>) {
        lua_pushnumber(state, load<float>(address));
    }
    else {
        lua_pushinteger(state, static_cast<lua_Integer>(load<Scalar>(address)));
    }
}

/// The value at `index` checked by the kind's rule and stored: a float rounded, an integer's low bits.
template <typename Scalar>
void store_scalar(lua_State *state, int index, std::byte *address) {
    if constexpr(std::is_same_v<Scalar, float>) {
        store(address, float_from_number(luaL_checknumber(state, index)));
    }
    else {
        const auto bits = static_cast<std::uint64_t>(luaL_checkinteger(state, index));
        std::memcpy(address, &bits, sizeof(Scalar)); // the low bytes of a little-endian word
    }
}

template <typename Scalar>
int read_scalar(lua_State *state, const std::byte *address) {
    push_scalar<Scalar>(state, address);
    return 1;
}

template <typename Scalar>
int write_scalar(lua_State *state, std::byte *address) {
    store_scalar<Scalar>(state, 3, address);
    return 1;
}

// Enumerations, names and classes --------------------------------------------------------------------------

int read_enum(lua_State *state, const std::byte *address, const EnumerationTexts &texts);
/// The text (up to its first zero byte) must be one of the enumeration's strings, else its "Unknown value"
/// message; the member keeps its value.
int write_enum(lua_State *state, std::byte *address, const EnumerationTexts &texts);

/// All 32 bytes, the zero padding included.
int read_tag_string(lua_State *state, const std::byte *address);
/// At most 31 characters ("String too long"), copied with one terminating zero; the bytes behind it stay.
int write_tag_string(lua_State *state, std::byte *address);

/// The class's name, "none" for a code without one.
int read_tag_class(lua_State *state, const std::byte *address);
/// A class name's code, 0xFFFFFFFF for a text that names no class.
int write_tag_class(lua_State *state, std::byte *address);

/// A table {handle, id, index}, a copy.
int read_handle(lua_State *state, const std::byte *address);

// Composite members ----------------------------------------------------------------------------------------

/// A nested structure or flag set: a new proxy over the member.
inline int read_proxy(lua_State *state, std::byte *address, lua_CFunction index, lua_CFunction newindex) {
    push_proxy(state, address, index, newindex);
    return 1;
}

inline int read_reflexive(lua_State *state, std::byte *address, lua_CFunction elements, lua_CFunction length) {
    push_reflexive_proxy(state, address, elements, length);
    return 1;
}

/// An engine value record (a dependency, a data blob, a point, a colour, ...): its own live proxy, which
/// lives as long as the tag data it lies in.
template <typename Value>
int read_value(lua_State *state, std::byte *address, void (*push)(lua_State *, Value &)) {
    push(state, *reinterpret_cast<Value *>(address));
    set_tag_data_life(state);
    return 1;
}

// Tables: arrays, bounds and matrices ----------------------------------------------------------------------

/// A new table {[1] ... [Count]}, a copy.
template <typename Scalar, int Count>
int read_array(lua_State *state, const std::byte *address) {
    lua_createtable(state, Count, 0);
    for(int i = 0; i < Count; i++) {
        push_scalar<Scalar>(state, address + i * sizeof(Scalar));
        lua_rawseti(state, -2, i + 1);
    }
    return 1;
}

/// A table ("Expected table") whose elements 1 to Count are each required, fetched raw, checked and
/// stored at once: an element that fails leaves the ones before it stored.
template <typename Scalar, int Count>
int write_array(lua_State *state, std::byte *address) {
    if(lua_type(state, 3) != LUA_TTABLE) {
        raise_error(state, "Expected table");
    }
    for(int i = 0; i < Count; i++) {
        lua_rawgeti(state, 3, i + 1);
        store_scalar<Scalar>(state, -1, address + i * sizeof(Scalar));
        lua_settop(state, -2);
    }
    return 1;
}

/// Bounds that a write may leave as they are: a table ("Invalid value type") whose nil element keeps its
/// bound. (Float and int16 bounds whose write needs both elements are arrays of two.)
int write_partial_float_bounds(lua_State *state, std::byte *address);

/// Three row tables of three numbers, copies.
int read_matrix(lua_State *state, const std::byte *address);
/// Three row tables of three numbers; all nine are read and checked before any is stored.
int write_matrix(lua_State *state, std::byte *address);

// Flag sets ------------------------------------------------------------------------------------------------

/// Bit k of a flag set is bit k % 8 of its byte k / 8.
inline int read_bit(lua_State *state, const std::byte *flags, unsigned bit) {
    lua_pushboolean(state, (std::to_integer<unsigned>(flags[bit / 8]) >> (bit % 8)) & 1);
    return 1;
}

/// Only a boolean ("Expected boolean"); the bit's byte is read, the bit replaced and the byte written back.
int write_bit(lua_State *state, std::byte *flags, unsigned bit);

} // namespace Vornelt::Plugins::TagBindings
