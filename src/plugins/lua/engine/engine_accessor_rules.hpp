// The accessors of the engine record proxies, rule by rule. Each record's __index and __newindex are
// generated from the engine record definitions (tools/codegen/generate_lua_engine_objects.py): they take
// the record and the key as `accessed_record` and `key_of` do here, look the key up and call, for each key,
// the read rule and the write rule that the definition file gives it. What a rule does is written here
// once, with the rule's name (src/engine/engine_records.def describes each one).
//
// Every accessor is a native Lua function: it reads and checks the key and the value before it writes
// anything, raises its errors with luaL_error (no object with a destructor is alive at that point), and
// returns 1 (a read, the value pushed) or 0 (a write).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <lua.hpp>

#include <vornelt/engine/tag.hpp>
#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>

#include "plugins/lua/copied_text.hpp"
#include "plugins/lua/engine/enumeration_strings.hpp"
#include "plugins/lua/engine/meta_object_scope.hpp"
#include "plugins/lua/engine/proxy_life.hpp"
#include "plugins/lua/lua_numbers.hpp"

namespace Vornelt::Plugins::EngineAccessors {

/// A key's text up to its first zero character: keys are compared only that far.
struct KeyText {
    const char *text;
    std::size_t length;

    template <std::size_t Size>
    bool operator==(const char (&key)[Size]) const noexcept {
        return length == Size - 1 && std::memcmp(text, key, Size - 1) == 0;
    }
};

/// Raises `text` as the accessor's Lua error.
[[noreturn]] void raise_error(lua_State *state, const char *text);

/// The record of the proxy that the accessor is called on (argument 1), or the error of refused_proxy_error
/// for anything that the conversion to Record refuses; nothing of the record is touched before. The keys
/// "_type" and "_data" raise "Invalid key" first: a proxy whose own field is gone must not look it up
/// through its accessor again (and a script must not put another address in through it).
void refuse_own_fields(lua_State *state);
template <typename Record>
Record &accessed_record(lua_State *state) {
    refuse_own_fields(state);
    Record *record = lua_from_meta_object<Record>(state, 1);
    if(record == nullptr) {
        raise_error(state, refused_proxy_error(state, 1));
    }
    return *record;
}

/// The key (argument 2) when it is a string or a number (a number is turned into its text in place);
/// `error` for any other key.
KeyText key_of(lua_State *state, const char *error);

/// The key through luaL_checklstring: the library's argument error for a key of another type.
KeyText newindex_key_of_any_text(lua_State *state);

/// The text of the string key (argument 2) up to its first zero character, having raised "Invalid key"
/// for "_type" and "_data".
KeyText string_key_of_record(lua_State *state);

/// The record and the key of an accessor's call.
template <typename Record>
struct Access {
    Record &record;
    KeyText key;
};

/// What accessed_record and then key_of(state, key_error) give, or newindex_key_of_any_text when
/// `key_error` is null, with the same errors in the same order; a string key is read once.
template <typename Record>
Access<Record> accessed(lua_State *state, const char *key_error) {
    const bool string_key = lua_type(state, 2) == LUA_TSTRING;
    const KeyText key = string_key ? string_key_of_record(state) : KeyText{nullptr, 0};
    Record *record = lua_from_meta_object<Record>(state, 1);
    if(record == nullptr) {
        raise_error(state, refused_proxy_error(state, 1));
    }
    if(string_key) {
        return {*record, key};
    }
    return {*record, key_error != nullptr ? key_of(state, key_error) : newindex_key_of_any_text(state)};
}

/// The value (argument 3) must be of the kind, else `error`, before the key is looked up.
void check_value_boolean(lua_State *state, const char *error);
void check_value_integer(lua_State *state, const char *error);
void check_value_number(lua_State *state, const char *error);
void check_value_table(lua_State *state, const char *error);

/// A key that no record of the chain knows: "Invalid key".
[[noreturn]] int read_unknown_key(lua_State *state);
[[noreturn]] int write_unknown_key(lua_State *state);

/// The member of another type that lies at `offset` of the record (a row of a matrix).
template <typename Member, typename Record>
Member &view_at(Record &record, std::size_t offset) noexcept {
    return *reinterpret_cast<Member *>(reinterpret_cast<std::byte *>(&record) + offset);
}

/// A Lua number as a 32-bit float: a number beyond the float's range is an infinity, never undefined.
using Plugins::float_from_number;

/// A float truncated toward zero in 64 bits: NaN gives 0, and a value beyond the range its bound.
std::int64_t truncated_integer(float value) noexcept;

// Reads ---------------------------------------------------------------------------------------------------

inline int read_number(lua_State *state, float value) {
    lua_pushnumber(state, value);
    return 1;
}

template <typename Integer>
int read_integer(lua_State *state, Integer value) {
    lua_pushinteger(state, static_cast<lua_Integer>(value));
    return 1;
}

template <typename Integer>
requires std::is_integral_v<Integer>
int read_integer_or_nil(lua_State *state, Integer value) {
    if(value == 0) {
        lua_pushnil(state);
    }
    else {
        lua_pushinteger(state, static_cast<lua_Integer>(value));
    }
    return 1;
}

inline int read_integer_or_nil(lua_State *state, const void *address) {
    return read_integer_or_nil(state, reinterpret_cast<std::uintptr_t>(address));
}

template <typename Integer>
int read_boolean(lua_State *state, Integer value) {
    lua_pushboolean(state, value != 0);
    return 1;
}

template <typename Integer>
int read_one(lua_State *state, Integer value) {
    lua_pushboolean(state, value == 1);
    return 1;
}

inline int read_bit(lua_State *state, unsigned bit) {
    lua_pushboolean(state, bit != 0);
    return 1;
}

/// The lowest of a range of bits, as the integer 0 or 1.
inline int read_bit_integer(lua_State *state, unsigned bits) {
    lua_pushinteger(state, bits & 1);
    return 1;
}

inline int read_handle(lua_State *state, const Engine::ResourceHandle &handle) {
    lua_push_engine_resource_handle(state, &handle);
    return 1;
}

inline int read_class(lua_State *state, Engine::TagClassInt tag_class) {
    const std::string_view name = Engine::tag_class_name(tag_class);
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

template <typename Enum, std::size_t Count, typename Member>
int read_enum(lua_State *state, const EnumerationStrings<Enum, Count> &strings, Member value) {
    const std::string_view name = strings.name(static_cast<Enum>(value));
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

template <typename Result, typename Parameter>
Parameter parameter_of(Result (*)(Parameter));

/// An enumeration of the tag definitions, through the tag bindings' own conversion.
template <auto ToString, typename Member>
int read_tag_enum(lua_State *state, Member value) {
    using Value = decltype(parameter_of(ToString));
    const CopiedText name = copy_text([value] { return ToString(static_cast<Value>(value)); });
    lua_pushlstring(state, name.text, name.length);
    return 1;
}

/// Pushes a new proxy of a member record of the proxy at argument 1: it lives as long as that one does,
/// and joins its scope.
template <typename Member>
void push_member_proxy(lua_State *state, Member &member, lua_CFunction index, lua_CFunction newindex) {
    lua_push_meta_object(state, member, index, newindex);
    if(const std::optional<lua_Integer> life = lua_meta_object_life(state, 1)) {
        lua_set_meta_object_life(state, -1, *life);
    }
    lua_join_meta_object_scope(state, 1, -1);
}

/// A new proxy of a member record; a member of a scoped proxy's record is scoped with it.
template <typename Member>
int read_proxy(lua_State *state, Member &member, lua_CFunction index, lua_CFunction newindex) {
    push_member_proxy(state, member, index, newindex);
    return 1;
}

/// A new table of new proxies of the member records, at [1] to [Count].
template <typename Member, std::size_t Count>
int read_proxies(lua_State *state, Member (&members)[Count], lua_CFunction index, lua_CFunction newindex) {
    lua_createtable(state, static_cast<int>(Count), 0);
    for(std::size_t i = 0; i < Count; i++) {
        push_member_proxy(state, members[i], index, newindex);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

inline void push_element(lua_State *state, float value) {
    lua_pushnumber(state, value);
}

inline void push_element(lua_State *state, const Engine::ResourceHandle &handle) {
    lua_push_engine_resource_handle(state, &handle);
}

template <typename Integer>
requires std::is_integral_v<Integer>
void push_element(lua_State *state, Integer value) {
    lua_pushinteger(state, static_cast<lua_Integer>(value));
}

/// A new table of the values, at [1] to [Count].
template <typename Element, std::size_t Count>
int read_array(lua_State *state, const Element (&values)[Count]) {
    lua_createtable(state, static_cast<int>(Count), 0);
    for(std::size_t i = 0; i < Count; i++) {
        push_element(state, values[i]);
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

template <typename Enum, std::size_t Count, std::size_t Size>
int read_enum_array(lua_State *state, const EnumerationStrings<Enum, Count> &strings, const Enum (&values)[Size]) {
    lua_createtable(state, static_cast<int>(Size), 0);
    for(std::size_t i = 0; i < Size; i++) {
        const std::string_view name = strings.name(values[i]);
        lua_pushlstring(state, name.data(), name.size());
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

/// A text that fills its member, up to its first zero byte and never beyond the member.
template <std::size_t Size>
int read_text(lua_State *state, const char (&text)[Size]) {
    lua_pushlstring(state, text, strnlen(text, Size));
    return 1;
}

/// The text at a stored address; nil when the address is 0.
int read_text_at(lua_State *state, const char *text);

/// A tag path: at most `size` characters from its address, which must lie with them inside the tag data
/// (the map's path addresses are not trusted); "" for a path that does not.
int read_path(lua_State *state, const char *path, std::uint32_t size);

/// A new proxy of the record at a stored address; nil when it is 0.
template <typename Record>
int read_record_at(lua_State *state, Record *record, lua_CFunction index, lua_CFunction newindex) {
    if(record == nullptr) {
        lua_pushnil(state);
    }
    else {
        lua_push_meta_object(state, *record, index, newindex);
    }
    return 1;
}

inline int read_address(lua_State *state, void *address) {
    lua_pushlightuserdata(state, address);
    return 1;
}

// Writes --------------------------------------------------------------------------------------------------

[[noreturn]] int write_read_only(lua_State *state);
[[noreturn]] int write_unsupported(lua_State *state);

inline int write_number(lua_State *state, float &member) {
    member = float_from_number(luaL_checknumber(state, 3));
    return 0;
}

/// A number from 0 to 1 (NaN is none of them).
int write_unit_interval(lua_State *state, float &member, const char *error);

/// The integer's low bits in the member's width, with no range check.
template <typename Integer>
Integer low_bits(lua_Integer value) noexcept {
    return static_cast<Integer>(static_cast<std::make_unsigned_t<Integer>>(value));
}

template <typename Integer>
int write_integer(lua_State *state, Integer &member) {
    member = low_bits<Integer>(luaL_checkinteger(state, 3));
    return 0;
}

inline int write_integer(lua_State *state, void *&member) {
    member = reinterpret_cast<void *>(low_bits<std::uintptr_t>(luaL_checkinteger(state, 3)));
    return 0;
}

/// The low 16 bits of the integer, zero-extended into a 32-bit member.
inline int write_integer_to_u16(lua_State *state, std::uint32_t &member) {
    member = low_bits<std::uint16_t>(luaL_checkinteger(state, 3));
    return 0;
}

/// The low 16 bits of the integer, sign-extended into a 32-bit member.
inline int write_integer_to_i16(lua_State *state, std::uint32_t &member) {
    member = static_cast<std::uint32_t>(std::int32_t{low_bits<std::int16_t>(luaL_checkinteger(state, 3))});
    return 0;
}

/// A Lua integer only (a float with an integral value is none), stored whole.
template <typename Integer>
int write_integer_only(lua_State *state, Integer &member, const char *error) {
    if(!lua_isinteger(state, 3)) {
        raise_error(state, error);
    }
    member = low_bits<Integer>(lua_tointeger(state, 3));
    return 0;
}

/// Any number, as a 32-bit float truncated toward zero, in 16 bits.
inline int write_float_to_i16(lua_State *state, std::int16_t &member) {
    const float value = float_from_number(luaL_checknumber(state, 3));
    member = low_bits<std::int16_t>(truncated_integer(value));
    return 0;
}

/// A Lua boolean only, as 1 or 0.
template <typename Integer>
int write_boolean(lua_State *state, Integer &member, const char *error) {
    if(!lua_isboolean(state, 3)) {
        raise_error(state, error);
    }
    member = lua_toboolean(state, 3) ? 1 : 0;
    return 0;
}

/// The Lua truth of any value, as 1 or 0.
template <typename Integer>
int write_truth(lua_State *state, Integer &member) {
    member = lua_toboolean(state, 3) ? 1 : 0;
    return 0;
}

/// The new value of a bit: the value's Lua truth.
inline unsigned bit_value(lua_State *state) {
    return lua_toboolean(state, 3) ? 1 : 0;
}

/// The new value of a bit from a Lua boolean only.
unsigned boolean_bit_value(lua_State *state, const char *error);

/// The new value of a bit: the lowest bit of an integer.
inline unsigned lowest_bit_value(lua_State *state) {
    return static_cast<unsigned>(luaL_checkinteger(state, 3) & 1);
}

/// The new value of a range of bits: 1 in its lowest bit when the integer's low 8 bits are not 0, else 0;
/// the other bits of the range 0.
inline unsigned flag_from_integer_value(lua_State *state) {
    return (luaL_checkinteger(state, 3) & 0xFF) != 0 ? 1 : 0;
}

inline int write_handle(lua_State *state, Engine::ResourceHandle &member) {
    member.handle = low_bits<std::uint32_t>(luaL_checkinteger(state, 3));
    return 0;
}

/// A class name (a string or a number), stored as its code; an unknown name is 0xFFFFFFFF.
int write_class(lua_State *state, Engine::TagClassInt &member, const char *error);

/// A text (a string or a number) over the path's characters, the rest of the old text cleared with zeros;
/// a path can never grow beyond its size, nor over a byte past its terminator that is not zero (another
/// tag's path, where the map claims a size too large), and a path outside the tag data has no room.
int write_path(lua_State *state, char *path, std::uint32_t size, const char *error, const char *too_long);

/// A name of the enumeration (luaL_checklstring); an unknown name raises the enumeration's message, or
/// `error` when given.
template <typename Enum, std::size_t Count, typename Member>
int write_enum(lua_State *state, const EnumerationStrings<Enum, Count> &strings, Member &member,
               const char *error = nullptr) {
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, 3, &length);
    const auto value = strings.value(std::string_view(text, length));
    if(!value) {
        raise_error(state, error != nullptr ? error : strings.unknown);
    }
    member = static_cast<Member>(*value);
    return 0;
}

/// A name of an enumeration of the tag definitions, through the tag bindings' own conversion, which
/// throws; its message (or `error` when given) is raised once the conversion is over.
template <auto FromString, typename Member>
int write_tag_enum(lua_State *state, Member &member, const char *error = nullptr) {
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, 3, &length);
    Member value{};
    CopiedText failure;
    if(!run_copying_failure([&] { value = static_cast<Member>(FromString(std::string(text, length))); }, failure)) {
        raise_error(state, error != nullptr ? error : failure.text);
    }
    member = value;
    return 0;
}

inline void store_element(lua_State *state, int index, float &element) {
    element = float_from_number(luaL_checknumber(state, index));
}

inline void store_element(lua_State *state, int index, Engine::ResourceHandle &element) {
    element.handle = low_bits<std::uint32_t>(luaL_checkinteger(state, index));
}

template <typename Integer>
requires std::is_integral_v<Integer>
void store_element(lua_State *state, int index, Integer &element) {
    element = low_bits<Integer>(luaL_checkinteger(state, index));
}

/// Calls `store(index, element)` for each element whose value [1] to [Count] in the table (argument 3,
/// `error` for anything else) is not nil, in order and each at once: an error leaves the elements before
/// it written. Elements beyond [Count] are not looked at.
template <typename Element, std::size_t Count, typename Store>
int write_elements(lua_State *state, Element (&elements)[Count], const char *error, Store store) {
    if(!lua_istable(state, 3)) {
        raise_error(state, error);
    }
    for(std::size_t i = 0; i < Count; i++) {
        if(lua_rawgeti(state, 3, static_cast<lua_Integer>(i + 1)) != LUA_TNIL) {
            store(lua_gettop(state), elements[i]);
        }
        lua_pop(state, 1);
    }
    return 0;
}

template <typename Element, std::size_t Count>
int write_array(lua_State *state, Element (&elements)[Count], const char *error) {
    return write_elements(state, elements, error,
                          [state](int index, Element &element) { store_element(state, index, element); });
}

/// As write_array, each element's low 16 bits sign-extended into its 32 bits.
template <std::size_t Count>
int write_array_to_i16(lua_State *state, std::uint32_t (&elements)[Count], const char *error) {
    return write_elements(state, elements, error, [state](int index, std::uint32_t &element) {
        element = static_cast<std::uint32_t>(std::int32_t{low_bits<std::int16_t>(luaL_checkinteger(state, index))});
    });
}

template <typename Enum, std::size_t Count, std::size_t Size>
int write_enum_array(lua_State *state, const EnumerationStrings<Enum, Count> &strings, Enum (&elements)[Size],
                     const char *error) {
    return write_elements(state, elements, error, [state, &strings](int index, Enum &element) {
        std::size_t length = 0;
        const char *text = luaL_checklstring(state, index, &length);
        const auto value = strings.value(std::string_view(text, length));
        if(!value) {
            raise_error(state, strings.unknown);
        }
        element = *value;
    });
}

/// A proxy that the conversion to Record accepts (`error` for anything else, nil included): its address.
template <typename Record>
int write_record_at(lua_State *state, Record *&member, const char *error) {
    Record *record = lua_from_meta_object<Record>(state, 3);
    if(record == nullptr) {
        raise_error(state, error);
    }
    member = record;
    return 0;
}

} // namespace Vornelt::Plugins::EngineAccessors
