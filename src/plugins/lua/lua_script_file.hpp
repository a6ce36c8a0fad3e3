// Loading a Lua script file from a wide path, so that a path with any letters works.
#pragma once

#include <filesystem>
#include <string>

#include <lua.hpp>

namespace Vornelt::Plugins {

/// Reads the file at `path` and compiles it as a chunk named `chunk_name`, text or precompiled, the way
/// the Lua auxiliary library loads a file: a UTF-8 byte order mark and a first line that starts with '#'
/// are skipped (the line's end is kept, so line numbers stay right). On success the chunk is pushed and
/// the result is true; when the file cannot be read or compiled nothing is pushed. [-0, +(1|0), -]
bool load_lua_script_file(lua_State *state, const std::filesystem::path &path, const std::string &chunk_name);

/// As load_lua_script_file, but keeps the reason of a failure, as luaL_loadfile does: pushes the chunk and
/// returns LUA_OK, or pushes the error message and returns the error's status. A file that cannot be read
/// gives LUA_ERRFILE and "cannot read NAME", NAME being `chunk_name` without its first character (the '@'
/// of a file's chunk name). Raises no Lua error. [-0, +1, -]
int load_lua_file(lua_State *state, const std::filesystem::path &path, const std::string &chunk_name);

} // namespace Vornelt::Plugins
