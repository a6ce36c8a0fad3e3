// The Lua modules that the framework carries as resources of its own module: json, mipo and inspect.
#pragma once

#include <lua.hpp>

namespace Vornelt::Plugins {

/// Loaders for package.preload, each of the module that its name says: the module's Lua text, the
/// resource "LUA" 104, 105 or 106 of the framework's module, is compiled (chunk name "json", "mipo" or
/// "inspect") and run, and its one result returned. A resource that is missing, empty or does not
/// compile gives no result (require then yields true); an error of the running text reaches the caller
/// of require. Their arguments are ignored. [-0, +(0|1), e]
int lua_load_json_module(lua_State *state);
int lua_load_mipo_module(lua_State *state);
int lua_load_inspect_module(lua_State *state);

} // namespace Vornelt::Plugins
