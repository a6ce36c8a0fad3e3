// Engine.gameState: the game's live objects, players and camera. Objects are found, created and deleted
// through the game's object table and functions and handed out as the proxy of their own kind; a unit
// is seated through the game's unit scripting.
//
// Lua passes objects and players as integers, of which the low 32 bits count: an index in the low 16
// bits, an id in the high 16. A handle or index that names no live record is never passed to the game.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/unit_scripting.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "core/side.hpp"
#include "plugins/lua/engine/engine_enumeration_strings.hpp"
#include "plugins/lua/engine/proxy_life.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

using Engine::BaseObject;
using Engine::ResourceHandle;

/// The low 32 bits of an integer argument: a handle, or an index below 0x10000. [-0, +0, v]
std::uint32_t check_handle_bits(lua_State *state, int argument) {
    return static_cast<std::uint32_t>(luaL_checkinteger(state, argument));
}

/// The object in a slot of the object table, or null for a slot out of range and a free slot (its id is 0).
BaseObject *live_object_at(std::uint32_t index) noexcept {
    const Engine::ObjectTable &table = Engine::get_object_table();
    if(index >= table.element_bound || table.first_element == nullptr || table.first_element[index].id == 0) {
        return nullptr;
    }
    return table.first_element[index].object;
}

/// The object of a value that holds a handle, or an index when its high 16 bits are zero.
BaseObject *object_of(std::uint32_t handle_or_index) noexcept {
    if(handle_or_index >> 16 == 0) {
        return live_object_at(handle_or_index);
    }
    return Engine::get_object_table().get_object(ResourceHandle{handle_or_index});
}

/// The handle of the live object that a handle or an index names (see object_of).
ResourceHandle live_handle_of(std::uint32_t handle_or_index) noexcept {
    if(handle_or_index >> 16 != 0) {
        return ResourceHandle{handle_or_index};
    }
    const auto id = static_cast<std::uint32_t>(Engine::get_object_table().first_element[handle_or_index].id);
    return ResourceHandle{id << 16 | handle_or_index};
}

/// Makes the proxy on the top of the stack live as long as the object of `handle`. [-0, +0, m]
void live_as_object(lua_State *state, ResourceHandle handle) {
    lua_set_meta_object_life(state, -1, proxy_life(ProxyLifeKind::object, handle.handle));
}

/// The handle of the live object whose record lies at `object`, or none.
ResourceHandle handle_of(const BaseObject *object) noexcept {
    const Engine::ObjectTable &table = Engine::get_object_table();
    for(std::uint32_t index = 0; index < table.element_bound && table.first_element != nullptr; index++) {
        const Engine::ObjectTableElement &element = table.first_element[index];
        if(element.id != 0 && element.object == object) {
            return ResourceHandle{static_cast<std::uint32_t>(element.id) << 16 | index};
        }
    }
    return ResourceHandle{ResourceHandle::none};
}

bool is_unit(const BaseObject &object) noexcept {
    return object.type == Engine::OBJECT_TYPE_BIPED || object.type == Engine::OBJECT_TYPE_VEHICLE;
}

void warn_of_unknown_object_type(const BaseObject &object) noexcept {
    try {
        logger.warning.logger_stream_print_formatted("Unknown object type {}.", static_cast<unsigned>(object.type));
    }
    catch(...) {
    }
}

/// Pushes the proxy of an object's own kind: a biped as a biped, a weapon as a weapon, and the kinds
/// without records of their own (scenery, placeholders, sound scenery) as base objects. [-0, +1, m]
void push_object_proxy(lua_State *state, BaseObject &object) {
    switch(object.type) {
    case Engine::OBJECT_TYPE_BIPED:
        return lua_push_meta_engine_biped_object(state, static_cast<Engine::BipedObject &>(object));
    case Engine::OBJECT_TYPE_VEHICLE:
        return lua_push_meta_engine_vehicle_object(state, static_cast<Engine::VehicleObject &>(object));
    case Engine::OBJECT_TYPE_WEAPON:
        return lua_push_meta_engine_weapon_object(state, static_cast<Engine::WeaponObject &>(object));
    case Engine::OBJECT_TYPE_EQUIPMENT:
        return lua_push_meta_engine_equipment_object(state, static_cast<Engine::EquipmentObject &>(object));
    case Engine::OBJECT_TYPE_GARBAGE:
        return lua_push_meta_engine_garbage_object(state, static_cast<Engine::GarbageObject &>(object));
    case Engine::OBJECT_TYPE_PROJECTILE:
        return lua_push_meta_engine_projectile_object(state, static_cast<Engine::ProjectileObject &>(object));
    case Engine::OBJECT_TYPE_DEVICE_MACHINE:
        return lua_push_meta_engine_device_machine_object(state, static_cast<Engine::DeviceMachineObject &>(object));
    case Engine::OBJECT_TYPE_DEVICE_CONTROL:
        return lua_push_meta_engine_device_control_object(state, static_cast<Engine::DeviceControlObject &>(object));
    case Engine::OBJECT_TYPE_DEVICE_LIGHT_FIXTURE:
        return lua_push_meta_engine_device_light_fixture_object(
            state, static_cast<Engine::DeviceLightFixtureObject &>(object));
    case Engine::OBJECT_TYPE_SCENERY:
    case Engine::OBJECT_TYPE_PLACEHOLDER:
    case Engine::OBJECT_TYPE_SOUND_SCENERY:
        return lua_push_meta_engine_object(state, object);
    }
    warn_of_unknown_object_type(object);
    lua_push_meta_engine_object(state, object);
}

/// getObject(handle or index[, type name]) -> the object's proxy, or nil [-0, +1, v]
int engine_get_object(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1, 2}, "Invalid number of arguments in function engine.get_object.");
    const std::uint32_t handle_or_index = check_handle_bits(state, 1);
    BaseObject *object = object_of(handle_or_index);
    if(object == nullptr) {
        lua_pushnil(state);
        return 1;
    }
    // With a type name the object must be of that type; without one it comes as what it is.
    if(lua_gettop(state) == 2) {
        std::size_t length = 0;
        const char *name = luaL_checklstring(state, 2, &length);
        const auto type = object_type_strings.value({name, length});
        if(!type) {
            raise_lua_error(state, "%s", object_type_strings.unknown);
        }
        if(*type != object->type) {
            raise_lua_error(state, "Object type does not match.");
        }
    }
    push_object_proxy(state, *object);
    live_as_object(state, live_handle_of(handle_or_index));
    return 1;
}

/// createObject(tag handle, parent handle or nil, point or x, y, z) -> the new object's base proxy
/// [-0, +1, v]
int engine_create_object(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {3, 5}, "Invalid number of arguments in function engine.create_object.");
    const ResourceHandle tag{check_handle_bits(state, 1)};
    const Engine::Point3D position = lua_to_point3_d(state, 3);
    const ResourceHandle parent{lua_isnil(state, 2) ? ResourceHandle::none : check_handle_bits(state, 2)};
    const ResourceHandle created =
        call_engine(state, [&] { return Engine::get_object_table().create_object(tag, position, parent); });
    if(created.is_none()) {
        raise_lua_error(state, "Could not create object.");
    }
    BaseObject *object = Engine::get_object_table().get_object(created);
    if(object == nullptr) {
        raise_lua_error(state, "Could not get object.");
    }
    lua_push_meta_engine_object(state, *object);
    live_as_object(state, created);
    return 1;
}

/// deleteObject(object proxy or handle or index) [-0, +0, v]
int engine_delete_object(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {1}, "Invalid number of arguments in function engine.delete_object.");
    ResourceHandle handle{ResourceHandle::none};
    bool by_index = false;
    if(lua_istable(state, 1)) {
        const BaseObject *object = lua_from_meta_object<BaseObject>(state, 1);
        if(object == nullptr) {
            raise_lua_error(state, "Invalid object.");
        }
        handle = handle_of(object);
    }
    else if(lua_isinteger(state, 1)) {
        const std::uint32_t value = check_handle_bits(state, 1);
        by_index = value < 0x10000;
        handle = object_of(value) != nullptr ? ResourceHandle{value} : ResourceHandle{ResourceHandle::none};
    }
    else {
        raise_lua_error(state, "Invalid value type (expected table or integer).");
    }
    // A proxy of an object that is gone, a stale handle, a free slot: the game is not asked to delete it.
    if(handle.is_none()) {
        raise_lua_error(state, "Invalid object.");
    }
    call_engine(state, [&] {
        if(by_index) {
            Engine::get_object_table().delete_object(handle.handle);
        }
        else {
            Engine::get_object_table().delete_object(handle);
        }
    });
    return 0;
}

/// unitEnterVehicle(unit handle, vehicle handle, seat index or seat label) [-0, +0, v]
int engine_unit_enter_vehicle(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {3}, "invalid number of arguments in vornelt unit_enter_vehicle");
    const ResourceHandle unit{check_handle_bits(state, 1)};
    const ResourceHandle vehicle{check_handle_bits(state, 2)};
    const BaseObject *unit_object = Engine::get_object_table().get_object(unit);
    if(unit_object == nullptr) {
        raise_lua_error(state, "invalid unit handle in vornelt unit_enter_vehicle");
    }
    if(!is_unit(*unit_object)) {
        raise_lua_error(state, "invalid object type in vornelt unit_enter_vehicle, expected unit");
    }
    // A seat index beyond 32 bits names no seat; it is not cut to one that exists.
    std::uint32_t seat_index = 0;
    std::string_view seat_label;
    const bool by_index = lua_isinteger(state, 3);
    if(by_index) {
        const lua_Integer index = lua_tointeger(state, 3);
        seat_index = index >= 0 && index <= 0xFFFFFFFF ? static_cast<std::uint32_t>(index) : 0xFFFFFFFF;
    }
    else if(lua_type(state, 3) == LUA_TSTRING || lua_type(state, 3) == LUA_TNUMBER) {
        std::size_t length = 0;
        const char *label = lua_tolstring(state, 3, &length);
        seat_label = {label, length};
    }
    else {
        raise_lua_error(state, "invalid seat index or label in vornelt unit_enter_vehicle, expected integer or string");
    }
    char failure[128] = "";
    call_engine(state, [&] {
        try {
            if(by_index) {
                Engine::unit_scripting_enter_vehicle(unit, vehicle, seat_index);
            }
            else {
                Engine::unit_scripting_enter_vehicle(unit, vehicle, std::string(seat_label));
            }
        }
        catch(const std::runtime_error &error) {
            std::strncpy(failure, error.what(), sizeof(failure) - 1);
        }
    });
    if(failure[0] != '\0') {
        raise_lua_error(state, "%s in vornelt unit_enter_vehicle", failure);
    }
    return 0;
}

/// Pushes a player's proxy, or nil for none. [-0, +1, m]
int push_player(lua_State *state, Engine::Player *player) {
    if(player == nullptr) {
        lua_pushnil(state);
    }
    else {
        lua_push_meta_engine_player(state, *player);
        lua_set_meta_object_life(state, -1, proxy_life(ProxyLifeKind::player, player->get_handle().handle));
    }
    return 1;
}

/// getPlayer([handle or index]) -> player proxy or nil [-0, +1, v]
int engine_get_player(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0, 1}, "invalid number of arguments in vornelt get_player");
    const Engine::PlayerTable &table = Engine::get_player_table();
    if(lua_gettop(state) == 0) {
        // The dedicated server has no local player, whatever its player records hold.
        return push_player(state, get_vornelt_side() == side_client ? table.get_client_player() : nullptr);
    }
    const lua_Integer value = luaL_checkinteger(state, 1);
    const auto low_bits = static_cast<std::uint32_t>(value);
    if(value > 0xFFFF) {
        return push_player(state, table.get_player(ResourceHandle{low_bits}));
    }
    if(low_bits >= table.element_bound || table.first_element == nullptr ||
       table.first_element[low_bits].player_id == 0xFFFF) {
        return push_player(state, nullptr);
    }
    return push_player(state, &table.first_element[low_bits]);
}

/// getPlayerByRconHandle(server slot, ...) -> player proxy or nil [-0, +1, v]
int engine_get_player_by_rcon_handle(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count_at_least(state, 1, "invalid number of arguments in vornelt get_player_by_rcon_handle");
    return push_player(state, Engine::get_player_table().get_player_by_rcon_handle(check_handle_bits(state, 1)));
}

/// getCameraType() -> the camera type's value [-0, +1, v]
int engine_get_camera_type(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_camera_type.");
    lua_pushinteger(state, Engine::get_camera_type());
    return 1;
}

/// getCameraData() -> the camera data proxy [-0, +1, v]
int engine_get_camera_data(lua_State *state) {
    get_calling_lua_plugin(state);
    check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_camera_data.");
    lua_push_meta_engine_camera_data(state, Engine::get_camera_data());
    return 1;
}

constexpr luaL_Reg game_state_functions[] = {
    {"getObject", engine_get_object},
    {"createObject", engine_create_object},
    {"deleteObject", engine_delete_object},
    {"unitEnterVehicle", engine_unit_enter_vehicle},
    {"getPlayer", engine_get_player},
    {"getPlayerByRconHandle", engine_get_player_by_rcon_handle},
    {"getCameraType", engine_get_camera_type},
    {"getCameraData", engine_get_camera_data},
    {nullptr, nullptr},
};

} // namespace

void set_engine_game_state_functions(lua_State *state) {
    lua_create_functions_table(state, "gameState", game_state_functions);
}

} // namespace Vornelt::Plugins
