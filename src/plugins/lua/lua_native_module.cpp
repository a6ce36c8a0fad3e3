// mods.vornelt. Its functions run in states of Drovane's own copy of Lua, so they use only the raw C API
// and the argument checks of the auxiliary library, never a luaL_* function that compares the state
// with this copy (luaL_newlib, luaL_setfuncs, luaL_checkversion); the error texts are the module's own,
// in lower case and naming it.
#include "plugins/lua/lua_native_module.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include <vornelt/engine/core.hpp>
#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/engine/unit_scripting.hpp>
#include <vornelt/event/map_load.hpp>
#include <vornelt/features/tag_data_importing.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/plugins/drovane.hpp>

#include "core/clipboard.hpp"
#include "core/version.hpp"
#include "plugins/lua/lua_drovane_table.hpp"
#include "plugins/lua/lua_error.hpp"
#include "engine/vehicle_seat.hpp"

namespace Vornelt::LuaLibrary {

namespace {

using Plugins::call_protected;
using Plugins::raise_exceptions_as_lua_errors;
using Plugins::raise_lua_error;

std::vector<std::unique_ptr<Script>> scripts;

// The map load listener, registered with the first module table and kept for the process.
std::optional<std::uint32_t> map_load_listener;

// True only while the map load listener runs the scripts' callbacks: tag imports are asked for then.
std::atomic<bool> running_map_load_callbacks = false;

void check_argument_count(lua_State *state, int count, const char *message) {
    if(lua_gettop(state) != count) {
        raise_lua_error(state, "%s", message);
    }
}

std::string_view check_text(lua_State *state, int argument) {
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, argument, &length);
    return {text, length};
}

Engine::ResourceHandle check_handle(lua_State *state, int argument) {
    return {static_cast<std::uint32_t>(luaL_checkinteger(state, argument))};
}

Script *script_of(lua_State *state) noexcept {
    auto script =
        std::find_if(scripts.begin(), scripts.end(), [&](const auto &record) { return record->state == state; });
    return script != scripts.end() ? script->get() : nullptr;
}

// set_callback(kind, name): the global function `name` of the calling script is called for `kind`.
int set_callback(lua_State *state) {
    check_argument_count(state, 2, "invalid number of arguments in vornelt set_callback function");
    const std::string_view kind = check_text(state, 1);
    const std::string_view name = check_text(state, 2);
    if(kind != "map file load") {
        raise_lua_error(state, "%s", "invalid callback in vornelt set_callback function");
    }
    return raise_exceptions_as_lua_errors(state, [&] {
        // A state whose table was finalised has no record: there is nothing to call back then.
        if(Script *script = script_of(state)) {
            script->callbacks[CALLBACK_TARGETED_EVENT_MAP_FILE_LOAD] = std::string(name);
        }
        return 0;
    });
}

// import_tag_data(map, tag path, class name): only inside a map load callback.
int import_tag_data(lua_State *state) {
    check_argument_count(state, 3, "invalid number of arguments in vornelt import_tag_data function");
    const std::string_view map = check_text(state, 1);
    const std::string_view tag_path = check_text(state, 2);
    const std::string_view class_name = check_text(state, 3);
    const bool allowed = running_map_load_callbacks;
    bool known_class = false;
    const int results = raise_exceptions_as_lua_errors(state, [&] {
        const Engine::TagClassInt tag_class = Engine::tag_class_from_string(std::string(class_name));
        known_class = tag_class != Engine::TAG_CLASS_NONE;
        if(known_class && allowed) {
            Features::import_tag_from_map(std::string(map), std::string(tag_path), tag_class);
        }
        return 0;
    });
    if(!known_class) {
        raise_lua_error(state, "%s", "invalid tag class in vornelt import_tag_data function");
    }
    if(!allowed) {
        raise_lua_error(state, "%s", "vornelt import_tag_data function is not allowed in this context");
    }
    return results;
}

bool is_unit(const Engine::BaseObject *object) noexcept {
    const Engine::ObjectType type = object->type;
    return type == Engine::OBJECT_TYPE_BIPED || type == Engine::OBJECT_TYPE_VEHICLE;
}

enum class SeatChoice { found, no_unit, not_a_unit, no_vehicle, not_a_vehicle, no_vehicle_tag, bad_seat_index };

// Finds the seat that the unit is to take; C++ only, so the caller raises its errors afterwards.
SeatChoice choose_seat(Engine::ResourceHandle unit, Engine::ResourceHandle vehicle, lua_Integer seat,
                       Engine::SeatLabel &label) noexcept {
    try {
        const Engine::ObjectTable &objects = Engine::get_object_table();
        const Engine::BaseObject *unit_object = objects.get_object(unit);
        if(unit_object == nullptr) {
            return SeatChoice::no_unit;
        }
        // The game's unit scripting reads a unit's record: anything else it would misread.
        if(!is_unit(unit_object)) {
            return SeatChoice::not_a_unit;
        }
        const Engine::BaseObject *object = objects.get_object(vehicle);
        if(object == nullptr) {
            return SeatChoice::no_vehicle;
        }
        if(object->type != Engine::OBJECT_TYPE_VEHICLE) {
            return SeatChoice::not_a_vehicle;
        }
        const Engine::Tag *tag = Engine::get_tag(object->tag_handle);
        if(tag == nullptr) {
            return SeatChoice::no_vehicle_tag;
        }
        switch(Engine::find_vehicle_seat_label(*tag, seat, Engine::loaded_tag_data(), label)) {
        case Engine::SeatLookup::found:
            return SeatChoice::found;
        case Engine::SeatLookup::bad_index:
            return SeatChoice::bad_seat_index;
        case Engine::SeatLookup::bad_tag_data:
            break;
        }
    }
    catch(...) {
    }
    return SeatChoice::no_vehicle_tag;
}

// unit_enter_vehicle(unit, vehicle, seat index)
int unit_enter_vehicle(lua_State *state) {
    check_argument_count(state, 3, "invalid number of arguments in vornelt unit_enter_vehicle");
    const Engine::ResourceHandle unit = check_handle(state, 1);
    const Engine::ResourceHandle vehicle = check_handle(state, 2);
    const lua_Integer seat = luaL_checkinteger(state, 3);
    Engine::SeatLabel label;
    switch(choose_seat(unit, vehicle, seat, label)) {
    case SeatChoice::found:
        break;
    case SeatChoice::no_unit:
        raise_lua_error(state, "%s", "invalid unit handle in vornelt unit_enter_vehicle");
    case SeatChoice::not_a_unit:
        raise_lua_error(state, "%s", "invalid object type in vornelt unit_enter_vehicle, expected unit");
    case SeatChoice::no_vehicle:
        raise_lua_error(state, "%s", "invalid vehicle handle in vornelt unit_enter_vehicle");
    case SeatChoice::not_a_vehicle:
        raise_lua_error(state, "%s", "invalid object type in vornelt unit_enter_vehicle, expected vehicle");
    case SeatChoice::no_vehicle_tag:
        raise_lua_error(state, "%s", "invalid vehicle tag in vornelt unit_enter_vehicle");
    case SeatChoice::bad_seat_index:
        raise_lua_error(state, "%s", "invalid seat index in vornlt unit_enter_vehicle");
    }
    return raise_exceptions_as_lua_errors(state, [&] {
        Engine::unit_scripting_enter_vehicle(unit, vehicle, label);
        return 0;
    });
}

// unit_exit_vehicle(unit)
int unit_exit_vehicle(lua_State *state) {
    check_argument_count(state, 1, "invalid number of arguments in vornelt unit_exit_vehicle");
    const Engine::ResourceHandle unit = check_handle(state, 1);
    const Engine::BaseObject *object = Engine::get_object_table().get_object(unit);
    if(object == nullptr) {
        raise_lua_error(state, "%s", "invalid unit handle in vornelt unit_exit_vehicle");
    }
    if(!is_unit(object)) {
        raise_lua_error(state, "%s", "invalid object type in vornelt unit_exit_vehicle, expected unit");
    }
    return raise_exceptions_as_lua_errors(state, [&] {
        Engine::unit_scripting_exit_vehicle(unit);
        return 0;
    });
}

// Pushes the bytes that the light userdata's string_view holds. [protected; arguments: std::string_view]
int push_text(lua_State *state) {
    const auto &text = *static_cast<const std::string_view *>(lua_touserdata(state, 1));
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

// get_clipboard() -> the clipboard's text
int get_clipboard(lua_State *state) {
    check_argument_count(state, 0, "invalid number of arguments in vornelt get_clipboard");
    return raise_exceptions_as_lua_errors(state, [&] {
        const std::string text = Clipboard::paste_text();
        std::string_view view = text;
        if(!call_protected(state, push_text, &view, 0, 1)) {
            throw std::bad_alloc();
        }
        return 1;
    });
}

// set_clipboard(text)
int set_clipboard(lua_State *state) {
    check_argument_count(state, 1, "invalid number of arguments in vornelt set_clipboard");
    const std::string_view text = check_text(state, 1);
    return raise_exceptions_as_lua_errors(state, [&] {
        Clipboard::copy_text(text);
        return 0;
    });
}

const luaL_Reg module_functions[] = {
    {"set_callback", set_callback},
    {"import_tag_data", import_tag_data},
    {"unit_enter_vehicle", unit_enter_vehicle},
    {"unit_exit_vehicle", unit_exit_vehicle},
    {"get_clipboard", get_clipboard},
    {"set_clipboard", set_clipboard},
    {nullptr, nullptr},
};

// The module table's finaliser: forgets the script. Its upvalue is the state that required the module,
// the one its record names (the finaliser itself may run in that state's main thread).
int finalise_module_table(lua_State *state) {
    const void *owner = lua_touserdata(state, lua_upvalueindex(1));
    auto script =
        std::find_if(scripts.begin(), scripts.end(), [&](const auto &record) { return record->state == owner; });
    if(script != scripts.end()) {
        scripts.erase(script);
    }
    return 0;
}

// [-0, +1, m]
void push_module_table(lua_State *state) {
    lua_createtable(state, 0, static_cast<int>(std::size(module_functions)));
    lua_pushstring(state, vornelt_version_text);
    lua_setfield(state, -2, "version");
    for(const luaL_Reg *function = module_functions; function->name != nullptr; function++) {
        lua_pushcfunction(state, function->func);
        lua_setfield(state, -2, function->name);
    }
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, state);
    lua_pushcclosure(state, finalise_module_table, 1);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
}

struct MapLoadCallback {
    const char *function;
    const char *map_name;
};

// Calls the script's global function with the map's name. [protected; arguments: MapLoadCallback]
int call_map_load_callback(lua_State *state) {
    const auto &callback = *static_cast<const MapLoadCallback *>(lua_touserdata(state, 1));
    lua_getglobal(state, callback.function);
    lua_pushstring(state, callback.map_name);
    lua_call(state, 1, 0);
    return 0;
}

class MapLoadCallbacksScope {
public:
    MapLoadCallbacksScope() noexcept { running_map_load_callbacks = true; }
    ~MapLoadCallbacksScope() { running_map_load_callbacks = false; }
    MapLoadCallbacksScope(const MapLoadCallbacksScope &) = delete;
    MapLoadCallbacksScope &operator=(const MapLoadCallbacksScope &) = delete;
};

void run_map_load_callbacks(const Event::MapLoadEvent &event) noexcept {
    if(event.time != Event::EVENT_TIME_BEFORE) {
        return;
    }
    MapLoadCallbacksScope scope;
    // A callback may close states (and so finalise records): the list is walked by index and a record
    // is not touched once its callback has run.
    for(std::size_t index = 0; index < scripts.size(); index++) {
        try {
            const Script &script = *scripts[index];
            const auto callback = script.callbacks.find(CALLBACK_TARGETED_EVENT_MAP_FILE_LOAD);
            if(callback == script.callbacks.end()) {
                continue;
            }
            const std::string function = callback->second;
            MapLoadCallback call{function.c_str(), event.args.map_name.c_str()};
            std::string error;
            if(!call_protected(script.state, call_map_load_callback, &call, 0, 0, &error)) {
                Engine::console_printf(Engine::ColorARGB{1.0F, 0.0F, 0.0F, 1.0F}, "%s", error.c_str());
            }
        }
        catch(...) {
            // Out of memory for a copy or a console line: the next script's callback still runs.
        }
    }
}

// Records the script, and registers the map load listener with the first module table. False when
// there is no memory for it.
bool record_script(lua_State *state) noexcept {
    try {
        if(!map_load_listener) {
            map_load_listener = Event::EventHandler<Event::MapLoadEvent>::add_listener_const(
                run_map_load_callbacks, Event::EVENT_PRIORITY_LOWEST);
        }
        scripts.push_back(std::make_unique<Script>(Script{{}, state}));
        return true;
    }
    catch(...) {
        return false;
    }
}

// The companion state's registry holds a table whose finaliser forgets the state when it closes, so that
// no plugin ever copies from a closed state. Its element 1 is the state that vornelt_drovane_script names.
char companion_finaliser_key;

int forget_companion_state(lua_State *state) {
    lua_rawgeti(state, 1, 1);
    if(lua_touserdata(state, -1) == vornelt_drovane_script) {
        vornelt_drovane_script = nullptr;
    }
    return 0;
}

// [-0, +0, m]
void keep_companion_finaliser(lua_State *state) {
    if(lua_rawgetp(state, LUA_REGISTRYINDEX, &companion_finaliser_key) != LUA_TTABLE) {
        lua_pop(state, 1);
        lua_createtable(state, 1, 0);
        lua_createtable(state, 0, 1);
        lua_pushcfunction(state, forget_companion_state);
        lua_setfield(state, -2, "__gc");
        lua_setmetatable(state, -2);
        lua_pushvalue(state, -1);
        lua_rawsetp(state, LUA_REGISTRYINDEX, &companion_finaliser_key);
    }
    lua_pushlightuserdata(state, state);
    lua_rawseti(state, -2, 1);
    lua_pop(state, 1);
}

// Drovane calls its callbacks of "map load" at every map load. [protected; no arguments]
int register_refresh_callback(lua_State *state) {
    lua_getglobal(state, "set_callback");
    lua_pushliteral(state, "map load");
    lua_pushliteral(state, "load_vornelt_drovane_table");
    lua_call(state, 2, 0);
    return 0;
}

void log_failed_refresh_callback(const std::string &error) noexcept {
    try {
        logger.debug.logger_stream_print_formatted("Error loading Drovane Lua hijacker script: {}", error);
    }
    catch(...) {
    }
}

// The companion script: its state is kept for Vornelt.drovane. [-0, +0, e]
void take_companion_state(lua_State *state) {
    keep_companion_finaliser(state);
    vornelt_drovane_script = state;
    lua_pushcfunction(state, Plugins::lua_populate_drovane_table);
    lua_setglobal(state, "load_vornelt_drovane_table");
    {
        std::string error;
        if(!call_protected(state, register_refresh_callback, nullptr, 0, 0, &error)) {
            log_failed_refresh_callback(error);
        }
    }
    Plugins::lua_populate_drovane_table(state);
}

bool is_companion_script(lua_State *state) {
    const int type = lua_getglobal(state, "script_name");
    std::size_t length = 0;
    const char *name = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tolstring(state, -1, &length) : nullptr;
    const bool companion = name != nullptr && std::string_view(name, length) == "vornelt.lua";
    lua_pop(state, 1);
    return companion;
}

} // namespace

} // namespace Vornelt::LuaLibrary

int luaopen_mods_vornelt(lua_State *state) {
    using namespace Vornelt::LuaLibrary;
    if(is_companion_script(state)) {
        take_companion_state(state);
        return 0;
    }
    push_module_table(state);
    if(!record_script(state)) {
        raise_lua_error(state, "%s", "not enough memory");
    }
    return 1;
}
