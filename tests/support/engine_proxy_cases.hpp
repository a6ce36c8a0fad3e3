// The engine records, their Lua keys and the engine enumerations as test cases, generated from the engine
// record definitions (tests/support/generate_engine_proxy_cases.py): what each key lies over and which
// read and write rule it has, so that a test can say what a proxy must answer from the bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

namespace VorneltTest {

/// Pushes a proxy of the record at the address with the record's exported push function.
using ProxyPush = void (*)(lua_State *state, void *record);

struct EngineEnumCase {
    const char *name;
    std::string (*to_string)(std::uint32_t value);
    std::uint32_t (*from_string)(const std::string &text);
    /// A listed string and its value (the last one listed).
    const char *sample_string;
    std::uint32_t sample_value;
    /// The failure of an unknown text; null where an unknown text gives 0.
    const char *unknown;
};

struct EngineEnumValueCase {
    const EngineEnumCase *enumeration;
    std::uint32_t value;
    const char *string;
};

struct EngineKeyCase {
    /// The Lua key; null for a key of an index record, whose key is `index`.
    const char *key;
    int index;
    /// float, integer, bool8, handle, tag_class, enum, record, text, text_pointer, data_pointer,
    /// record_pointer, bit (one bit) or bits (a range).
    const char *kind;
    std::uint32_t offset;
    /// The bytes of one element (of the bits' member for a bit).
    std::uint32_t width;
    /// The elements one after another; 1 for a single value.
    std::uint32_t count;
    bool is_signed;
    int bit_first;
    int bit_last;
    const char *read;
    const char *write;
    const char *write_texts[2];
    /// The enumeration of an enum read or write, or of an enumeration array.
    const EngineEnumCase *enumeration;
    /// The push of the member record of a proxy, proxies or record_at key.
    ProxyPush member_push;
    /// The offset of a path's size.
    std::uint32_t size_offset;
};

struct EngineRecordCase {
    const char *name;
    std::uint32_t size;
    ProxyPush push;
    /// The record it extends, or null.
    const char *base;
    const char *index_key_type;
    /// Or "checklstring".
    const char *newindex_key_type;
    /// The error of an index record's unknown integer; null for records with named keys.
    const char *key_kind_error;
    /// The check of a write's value before its key is looked up: boolean, integer, number or table; null.
    const char *check_kind;
    const char *check_text;
    /// Keys exempt from the check, ended by null.
    const char *const *check_except;
    const EngineKeyCase *keys;
    std::size_t key_count;
};

} // namespace VorneltTest
