// Meta objects: how Lua plugins see live records of the game (objects, players, the camera, widgets and the
// value records inside them) and the structures of the loaded tag data.
//
// A meta object is a plain table that holds the record's address as the light userdata `_data` and, for
// the engine records, the record type's id as the integer `_type`; its metatable, made for it alone,
// sends every other key to the record type's accessors, which read and write the record in game memory:
//
//     lua_push_meta_engine_object(state, *object);         // <vornelt/plugins/lua_engine_objects.hpp>
//     ...
//     auto *object = lua_from_meta_object<Engine::BaseObject>(state, 2);
//     if(object == nullptr) { /* not a proxy of an object: raise your own error */ }
//
// A meta object owns nothing and is good only while its record lives where it was. Some know how long that
// is: a tag structure's proxy (and an engine value's that a tag structure hands out) belongs to the map
// load it was made in, the proxy of an object or a player that the Lua API hands out to its handle, and
// each keeps that in its metatable; the conversions back give null for one whose record is gone (the
// map load over, the object deleted), and its accessors raise an error. A tag structure's address, like
// every pointer into tag data, is good until the next map load. The conversion back
// accepts a record's own proxies and those of the records that extend it (every object record is a
// BaseObject, a biped is a UnitObject, ...): the families come with <vornelt/plugins/lua_engine_objects.hpp>,
// which is the header to include.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>

#include <lua.hpp>

#include "../api.hpp"

namespace Vornelt::Plugins {

/// A list of record types.
template <typename... Records>
struct EngineRecordList {};

/// The family of an engine record type: `Accepted`, the EngineRecordList of the record and every record
/// that extends it. Defined for the engine records only, by <vornelt/plugins/lua_engine_objects.hpp>.
template <typename Record>
struct EngineRecordFamily;

/// The engine record types: their proxies carry `_type`. Tag structures have none.
template <typename Record>
concept EngineRecord = requires {
    typename EngineRecordFamily<Record>::Accepted;
};

/// The type id of a record type: its type information's hash code as a non-negative integer. The same in
/// every push and conversion of the process, whichever module makes them; it means nothing beyond telling
/// record types apart.
template <typename Record>
lua_Integer lua_meta_object_type_id() noexcept {
    static const lua_Integer id = static_cast<lua_Integer>(static_cast<std::uint32_t>(typeid(Record).hash_code()));
    return id;
}

/// Pushes a meta object of `address`: a new table with `_data` and, with a type id, `_type`, and a new
/// metatable holding `index` as __index, `newindex` as __newindex and, when given, `length` as __len
/// (each a native function without upvalues); without a type id (a tag structure's), the metatable also
/// holds the map load under way as `_life`. Needs three free stack slots. [-0, +1, m]
VORNELT_API void lua_push_meta_address(lua_State *state, void *address, std::optional<lua_Integer> type_id,
                                       lua_CFunction index, lua_CFunction newindex, lua_CFunction length = nullptr);

/// The address of the meta object at `index` (any index form) when it is a table whose `_type` is an
/// integer among the `count` ids of `accepted` and whose `_data` is a light userdata, and whose record is
/// still there (see above); null otherwise.
/// Both fields are looked up as ordinary fields, so a table's metatable takes part, and an error raised
/// there propagates. The stack is left as it was. Needs two free stack slots. [-0, +0, e]
VORNELT_API void *lua_meta_object_address(lua_State *state, int index, const lua_Integer *accepted, std::size_t count);

/// The address of a tag-structure meta object at `index` whose metatable's __index is `read_accessor`
/// (the structure's own read accessor proves its type, since tag-structure meta objects carry no `_type`);
/// null for anything else, and for a proxy made before the last map load began. The stack is left as it
/// was. [-0, +0, e]
VORNELT_API void *lua_tag_meta_object_address(lua_State *state, int index, lua_CFunction read_accessor);

/// Pushes a meta object of a record: with `_type` for an engine record, without for a tag structure.
/// [-0, +1, m]
template <typename Record>
void lua_push_meta_object(lua_State *state, Record &record, lua_CFunction index, lua_CFunction newindex) {
    std::optional<lua_Integer> type_id;
    if constexpr(EngineRecord<Record>) {
        type_id = lua_meta_object_type_id<Record>();
    }
    lua_push_meta_address(state, static_cast<void *>(std::addressof(record)), type_id, index, newindex);
}

/// Pushes the meta object of a tag reflexive: `_data` holds the reflexive record itself (its count and
/// element address), and the metatable also has the reflexive's length function. [-0, +1, m]
template <typename Reflexive>
void lua_push_meta_object(lua_State *state, Reflexive &reflexive, lua_CFunction elements, lua_CFunction newindex,
                          lua_CFunction length) {
    lua_push_meta_address(state, static_cast<void *>(std::addressof(reflexive)), std::nullopt, elements, newindex,
                          length);
}

/// The record of the engine-record meta object at `index` when its type is `Record` or extends it; null
/// for anything else (the caller raises its own error). [-0, +0, e]
template <EngineRecord Record>
Record *lua_from_meta_object(lua_State *state, int index) {
    static const auto accepted = []<typename... Records>(EngineRecordList<Records...>) {
        return std::array<lua_Integer, sizeof...(Records)>{lua_meta_object_type_id<Records>()...};
    }(typename EngineRecordFamily<Record>::Accepted{});
    return static_cast<Record *>(lua_meta_object_address(state, index, accepted.data(), accepted.size()));
}

} // namespace Vornelt::Plugins
