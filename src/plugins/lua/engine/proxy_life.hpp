// How long a Lua proxy may reach what it shows. A proxy's metatable holds, beside its functions, the
// integer `_life`: what must still hold for the proxy's address to mean what it meant when it was made.
// A proxy of tag data belongs to the map load it was made in; a proxy of an object or a player (and of
// any record inside one) to the handle of that object or player, whose slot the game may give to another
// one. Every read and write through such a proxy compares its life first, and a proxy whose life has
// ended reaches nothing.
#pragma once

#include <cstdint>
#include <optional>

#include <lua.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"

namespace Vornelt::Plugins {

/// What a life compares: its kind in the high 32 bits, the kind's value in the low 32.
enum class ProxyLifeKind : std::uint32_t {
    /// The value is the map load (`Engine::tag_data_generation`).
    tag_data = 1,
    /// The value is the object's handle.
    object = 2,
    /// The value is the player's handle.
    player = 3,
};

constexpr lua_Integer proxy_life(ProxyLifeKind kind, std::uint32_t value) noexcept {
    return static_cast<lua_Integer>(std::uint64_t{static_cast<std::uint32_t>(kind)} << 32 | value);
}

/// The life of a proxy of tag data made now: the map load under way.
inline lua_Integer tag_data_life() noexcept {
    return proxy_life(ProxyLifeKind::tag_data, Engine::tag_data_generation());
}

/// Whether what a proxy of this life shows is still there: the same map load, an object or a player
/// whose slot still holds its handle. A value of no kind never holds.
bool proxy_life_holds(lua_Integer life) noexcept;

/// The error of a proxy whose life has ended: "The tag data of this proxy is of a map that is no longer
/// loaded", "Invalid object.", "Invalid player." ("Invalid proxy" for a value of no kind).
const char *ended_life_error(lua_Integer life) noexcept;

/// The error of the value at `index` that a conversion to a proxy's record refused: the error of its ended
/// life (the object or player gone, the map no longer loaded) where it is a proxy with one, else "Invalid
/// proxy". [-0, +0, m]
const char *refused_proxy_error(lua_State *state, int index);

/// Gives the meta object at `index` its `_life`, in its metatable (raw), which has room for it. [-0, +0, m]
void lua_set_meta_object_life(lua_State *state, int index, lua_Integer life);

/// The `_life` in the meta object's metatable (raw), when it is an integer. [-0, +0, m]
std::optional<lua_Integer> lua_meta_object_life(lua_State *state, int index);

} // namespace Vornelt::Plugins
