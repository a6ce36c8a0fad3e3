// The framework's Lua API in a plugin's state: the private registry table, the globals Vornelt and
// Engine with their sub-tables, and the preloaded modules.
//
// Every native function of the Vornelt and Engine tables opens with the same preamble, before it reads
// any argument or builds any C++ object (Lua errors longjmp over destructors):
//
//     int get_tick_count(lua_State *state) {
//         LuaPlugin &plugin = get_calling_lua_plugin(state);
//         check_argument_count(state, {0}, "Invalid number of arguments in function engine.get_tick_count.");
//         ... read the arguments in order, then:
//         return raise_exceptions_as_lua_errors(state, [&] { ...; return 1; });
//     }
#pragma once

#include <lua.hpp>

namespace Vornelt::Plugins {

/// Installs the API into a fresh state, in this order: the registry table; Vornelt with logger, event
/// and command, and on the client output, features and drovane; Engine; the preloaded modules. Raises
/// nothing of its own (a memory error only). [-0, +0, m]
void lua_open_vornelt_api(lua_State *state);

/// Builds the global Engine: core, map, tag, netgame and gameState, and on the client renderer and
/// userInterface. [-0, +0, m]
void lua_set_engine_table(lua_State *state);

/// Adds to the table on top of the stack a field `name` holding a new table of the native functions of
/// `functions` (ended by an empty pair), registered in list order without upvalues. [-0, +0, m]
void lua_create_functions_table(lua_State *state, const char *name, const luaL_Reg *functions);

/// Pushes the state's registry table, the private table of the framework in the state's Lua registry,
/// and returns true; pushes nothing and returns false when the state has none. [-0, +(1|0), -]
bool lua_push_registry_table(lua_State *state);

/// The setters of the Vornelt sub-tables and the registrars of the Engine sub-tables: each adds its
/// table to the table on top of the stack. [-0, +0, m]
void lua_set_logger_table(lua_State *state);
void lua_set_command_table(lua_State *state);
void lua_set_output_table(lua_State *state);
void lua_set_features_table(lua_State *state);
void lua_set_drovane_table(lua_State *state);
void set_engine_core_functions(lua_State *state);
void set_engine_map_functions(lua_State *state);
void set_engine_tag_functions(lua_State *state);
void set_engine_netgame_functions(lua_State *state);
void set_engine_game_state_functions(lua_State *state);
void set_engine_renderer_functions(lua_State *state);
void set_engine_user_interface_functions(lua_State *state);

/// Fills package.preload with the modules that the framework offers. [-0, +0, m]
void lua_set_preloaded_libraries(lua_State *state);

/// The step after get_calling_lua_plugin for the functions that keep something of the plugin past the
/// call (a command, a listener, a logger or its file, a tag import request): the finalisers that run
/// while the plugin's state closes are the last of its code, and what they left behind would outlive the
/// state (a command would call into the freed plugin), so there these raise the Lua error "Plugin is
/// being unloaded.". [-0, +0, v]
void refuse_while_state_closes(lua_State *state);

/// check_argument_count (<vornelt/plugins/lua_plugin.hpp>) for the functions that take `minimum` arguments
/// or more. [-0, +0, v]
void check_argument_count_at_least(lua_State *state, int minimum, const char *message);

} // namespace Vornelt::Plugins
