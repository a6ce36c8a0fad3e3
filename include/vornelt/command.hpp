// Console commands: the command record, the registry and registration.
//
// A command is typed as its owner's name, an underscore and its own name, all in lower case: the
// framework's commands begin with "vornelt_", a DLL plugin's with the plugin's name (blanks turned
// into underscores). `register_command` is compiled into the module that includes this header, so
// the commands a plugin registers are owned by that plugin.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api.hpp"
#include "module.hpp"

namespace Vornelt {

namespace Plugins {
class Plugin;
} // namespace Plugins

/// The result of running a command.
enum CommandResult {
    COMMAND_RESULT_SUCCESS = 0,              ///< the command's function returned true
    COMMAND_RESULT_ERROR = 1,                ///< the function returned false, or there is no function
    COMMAND_RESULT_NOT_FOUND = 2,            ///< no command has the typed name, or the caller may not run it
    COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS = 3, ///< fewer arguments than `min_args`
    COMMAND_RESULT_TOO_MANY_ARGUMENTS = 4    ///< more arguments than `max_args`
};

/// What a command does: called with its arguments (the command name not among them); true on success.
using CommandFunction = bool (*)(int argument_count, const char **arguments);

// The destructor is deliberately not virtual, so that the virtual table holds `call` alone and stays
// the same for every module built against this header. The registry holds each entry through a
// shared pointer made for its own concrete type, which destroys it correctly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// One console command.
class VORNELT_API Command {
public:
    std::string name;                     ///< the command's own name
    std::optional<std::string> full_name; ///< the name that is typed; set at registration
    /// The owner: unset before registration, null for the framework, else the owning plugin.
    std::optional<Plugins::Plugin *> plugin;
    std::string category;               ///< a grouping word, such as "vornelt" or "debug"
    std::string help;                   ///< one line of help text
    std::optional<std::string> params;  ///< the parameter text of the help listing, if any
    CommandFunction function = nullptr; ///< null only for subclasses that override `call`
    bool autosave = false;              ///< arguments of each successful run are saved and replayed
    std::uint32_t min_args = 0;
    std::uint32_t max_args = 0;
    bool can_call_from_console = true;
    bool is_public = false; ///< any module may run the command, not only the framework and its owner

    /// Lower-cases the name; throws std::runtime_error when `max_args` < `min_args` or `function` is null.
    Command(std::string name, std::string category, std::string help, std::optional<std::string> params,
            CommandFunction function, bool autosave, std::uint32_t min_args, std::uint32_t max_args,
            bool can_call_from_console, bool is_public);

    /// As above, with exactly `arg_count` arguments.
    Command(std::string name, std::string category, std::string help, std::optional<std::string> params,
            CommandFunction function, bool autosave, std::uint32_t arg_count, bool can_call_from_console,
            bool is_public);

    /// For subclasses that override `call`: stores everything unchanged and checks nothing.
    Command(std::string name, std::string category, std::string help, std::optional<std::string> params, bool autosave,
            std::uint32_t min_args, std::uint32_t max_args, bool can_call_from_console, bool is_public);

    /// Runs the command with `arg_count` null-terminated arguments after checking their count (the
    /// maximum first). A subclass that overrides it should also say `using Command::call;`.
    virtual CommandResult call(std::size_t arg_count, const char **arguments) const;

    /// Runs the command with the given arguments (a null array when there are none).
    CommandResult call(const std::vector<std::string> &arguments) const;

    /// The typed name, from the owner and the name; throws std::logic_error while the owner is unset.
    std::string get_full_name() const;

    /// Registers a copy of this command, owned by the DLL plugin loaded from `module` (none for the
    /// framework and for any other module). Sets `plugin` and `full_name` of this object too.
    /// Throws std::runtime_error for an empty name, and for a plugin's command whose name or full name
    /// is already registered (a framework command, for a name the framework already uses). A framework
    /// command whose full name a plugin took first takes it: the plugin's command is removed, with a
    /// warning.
    void register_command_impl(HMODULE module);

    /// Runs a command line on behalf of `module`; prints the reason of a failure on the console and
    /// saves the arguments of a successful autosave command.
    static CommandResult execute_command_impl(HMODULE module, std::string line);

    /// Replays the saved arguments of the commands owned by `module` (the framework or a DLL plugin).
    static void load_commands_settings_impl(HMODULE module);
};

#pragma GCC diagnostic pop

/// Every registered command, in registration order.
VORNELT_API extern std::vector<std::shared_ptr<Command>> commands;

/// Registers a command owned by the calling module (see `Command` for the arguments).
inline void register_command(std::string name, std::string category, std::string help,
                             std::optional<std::string> params, CommandFunction function, bool autosave,
                             std::uint32_t min_args, std::uint32_t max_args, bool can_call_from_console,
                             bool is_public) {
    Command command(std::move(name), std::move(category), std::move(help), std::move(params), function, autosave,
                    min_args, max_args, can_call_from_console, is_public);
    command.register_command_impl(get_current_module());
}

} // namespace Vornelt
