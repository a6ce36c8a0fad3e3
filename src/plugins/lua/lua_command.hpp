// Console commands of Lua plugins: Vornelt.command.registerCommand and the command record that runs a
// Lua function. A command's function lives in its plugin's state, in the registry table's `commands`
// under the command's name as registered (case kept).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <lua.hpp>

#include <vornelt/command.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

namespace Vornelt::Plugins {

// Like Command's, the destructor is not virtual: the registry destroys each entry as its own type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class LuaCommand : public Command {
public:
    /// Stores everything unchanged (the name is not lower-cased); checks nothing.
    LuaCommand(std::string name, std::string category, std::string help, std::optional<std::string> params,
               bool autosave, std::uint32_t min_args, std::uint32_t max_args, bool can_call_from_console,
               bool is_public);

    /// Registers a copy owned by `plugin`, whose Lua function lies on top of the plugin's stack: refuses a
    /// name that the plugin already registered and a full name that any command has, before storing the
    /// function, so a refused registration
    /// leaves the first command's function in place. Throws std::runtime_error "Could not find Lua
    /// commands table" or "Command <name> already registered!". Sets `plugin` and `full_name`.
    void register_command(LuaPlugin &plugin);

    using Command::call;

    /// Calls the Lua function with a table of the arguments as strings: 0 when it returns anything but nil
    /// or false, 1 when it does or fails, 2 when its state has no registry table, 3 and 4 for too few and
    /// too many arguments. Leaves the state's stack as it was.
    CommandResult call(std::size_t arg_count, const char **arguments) const override;
};

#pragma GCC diagnostic pop

/// Pushes the state's `commands` table, creating it when missing, and returns true; without a registry
/// table it logs "Could not find Lua registry table", pushes nothing and returns false. [-0, +(1|0), m]
bool get_lua_commands_table(lua_State *state);

} // namespace Vornelt::Plugins
