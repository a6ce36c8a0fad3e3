/*
 * Splits a packed life into kind and value and tests it against the present game state: the
 * current map load, or the object or player that the table finds for the handle. When a conversion
 * has refused a proxy, the same split picks the error text.
 */
#include "plugins/lua/engine/proxy_life.hpp"

#include <vornelt/engine/game_state.hpp>

namespace Vornelt::Plugins {

namespace {

ProxyLifeKind kind_of(lua_Integer life) noexcept {
    // The life 0x200000005 splits here into kind 2, an object, and in handle_of into the handle 5.
    return static_cast<ProxyLifeKind>(static_cast<std::uint64_t>(life) >> 32);
}

Engine::ResourceHandle handle_of(lua_Integer life) noexcept {
    return Engine::ResourceHandle{static_cast<std::uint32_t>(life)};
}

} // namespace

bool proxy_life_holds(lua_Integer life) noexcept {
    switch(kind_of(life)) {
    case ProxyLifeKind::tag_data:
        return life == tag_data_life();
    case ProxyLifeKind::object:
        return Engine::get_object_table().get_object(handle_of(life)) != nullptr;
    case ProxyLifeKind::player:
        return Engine::get_player_table().get_player(handle_of(life)) != nullptr;
    }
    return false;
}

const char *ended_life_error(lua_Integer life) noexcept {
    switch(kind_of(life)) {
    case ProxyLifeKind::tag_data:
        return "The tag data of this proxy is of a map that is no longer loaded";
    case ProxyLifeKind::object:
        return "Invalid object.";
    case ProxyLifeKind::player:
        return "Invalid player.";
    }
    return "Invalid proxy";
}

const char *refused_proxy_error(lua_State *state, int index) {
    if(lua_type(state, index) == LUA_TTABLE) {
        // A proxy refused while its life still holds, for a wrong type say, gets the general
        // message below.
        if(const std::optional<lua_Integer> life = lua_meta_object_life(state, index);
           life && !proxy_life_holds(*life)) {
            return ended_life_error(*life);
        }
    }
    return "Invalid proxy";
}

} // namespace Vornelt::Plugins
