/*
 * Builds the Lua globals of a fresh state and holds the checks that native functions run on entry.
 * lua_open_vornelt_api first stores an empty table in the Lua registry, then has setters each add
 * their field to the table on top of the stack before naming it as a global.
 * lua_push_registry_table finds the private table again through the same key. The checks report a
 * refusal through lua_error, which does not return to their caller.
 */
#include "plugins/lua/lua_api.hpp"

#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>
#include <vornelt/plugins/lua_event.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "core/side.hpp"

#include "plugins/lua/lua_plugin_state.hpp"

namespace Vornelt::Plugins {

namespace {

bool on_client() noexcept {
    return get_vornelt_side() == side_client;
}

// The key of the registry table: the framework's module handle, the same for every state, and a light
// userdata that no Lua code can make.
void *registry_table_key() noexcept {
    return static_cast<void *>(get_vornelt_module());
}

// Writes the warning of a call from a state of no plugin; everything it builds is gone when it returns.
void log_unknown_plugin() noexcept {
    try {
        logger.warning.logger_stream_print_line("Could not get plugin for lua state.");
    }
    catch(...) {
    }
}

} // namespace

void lua_open_vornelt_api(lua_State *state) {
    lua_pushlightuserdata(state, registry_table_key());
    lua_newtable(state);
    lua_rawset(state, LUA_REGISTRYINDEX);

    lua_newtable(state);
    lua_set_logger_table(state);
    lua_set_event_table(state);
    lua_set_command_table(state);
    // Outside the client these fields are never set, so a script there reads nil for them.
    if(on_client()) {
        lua_set_output_table(state);
        lua_set_features_table(state);
        lua_set_drovane_table(state);
    }
    lua_setglobal(state, "Vornelt");

    lua_set_engine_table(state);
    lua_set_preloaded_libraries(state);
}

void lua_set_engine_table(lua_State *state) {
    lua_newtable(state);
    set_engine_core_functions(state);
    set_engine_map_functions(state);
    set_engine_tag_functions(state);
    set_engine_netgame_functions(state);
    set_engine_game_state_functions(state);
    if(on_client()) {
        set_engine_renderer_functions(state);
        set_engine_user_interface_functions(state);
    }
    lua_setglobal(state, "Engine");
}

void lua_create_functions_table(lua_State *state, const char *name, const luaL_Reg *functions) {
    int count = 0;
    // The list ends at a null name; two functions and the end pair give a count of 2, which only
    // presizes the table.
    for(const luaL_Reg *function = functions; function->name != nullptr; function++) {
        count++;
    }
    lua_pushstring(state, name);
    lua_createtable(state, 0, count);
    luaL_setfuncs(state, functions, 0);
    // The stack holds parent, name, new table, so -3 is the parent; it is left on top for the next
    // setter.
    lua_settable(state, -3);
}

bool lua_push_registry_table(lua_State *state) {
    lua_pushlightuserdata(state, registry_table_key());
    if(lua_rawget(state, LUA_REGISTRYINDEX) != LUA_TTABLE) {
        lua_pop(state, 1);
        return false;
    }
    return true;
}

LuaPlugin &get_calling_lua_plugin(lua_State *state) {
    LuaPlugin *plugin = get_lua_plugin(state);
    if(plugin == nullptr) {
        log_unknown_plugin();
        lua_pushliteral(state, "Unknown plugin.");
        // lua_error jumps away, so the dereference below is reached only with a plugin.
        lua_error(state);
    }
    return *plugin;
}

void refuse_while_state_closes(lua_State *state) {
    const PluginStateData *data = plugin_state_data(state);
    // A state without plugin data passes this check.
    if(data != nullptr && data->closing) {
        lua_pushliteral(state, "Plugin is being unloaded.");
        lua_error(state);
    }
}

void check_argument_count(lua_State *state, std::initializer_list<int> counts, const char *message) {
    // The stack top equals the argument count only while the caller has pushed nothing of its own.
    const int count = lua_gettop(state);
    for(int allowed : counts) {
        if(count == allowed) {
            return;
        }
    }
    lua_pushstring(state, message);
    lua_error(state);
}

void check_argument_count_at_least(lua_State *state, int minimum, const char *message) {
    if(lua_gettop(state) < minimum) {
        lua_pushstring(state, message);
        lua_error(state);
    }
}

} // namespace Vornelt::Plugins
