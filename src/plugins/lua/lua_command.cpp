// Vornelt.command: console commands whose function is a Lua function of the registering plugin.
//
// Everything that touches a plugin's state on behalf of a command record runs inside a protected call:
// the record and its strings are C++ objects, and a Lua error (memory included) must not longjmp over
// them.
#include "plugins/lua/lua_command.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <utility>

#include <vornelt/logger.hpp>

#include "core/command_names.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"
#include "plugins/plugin_call.hpp"

namespace Vornelt::Plugins {

namespace {

// Carries the request into store_command_function and its findings back out. The pointers borrow
// from register_command, whose frame outlives the protected call. With both flags starting false,
// the caller can tell a missing table (found_table still false) from a refused name (both true).
struct FunctionStore {
    const LuaCommand *command;
    const Plugin *plugin;
    const std::string *full_name;
    bool found_table = false;
    bool duplicate = false;
};

// Refuses a name that the plugin already registered and a full name that any command has, then stores
// the function (the argument) in the commands table. The walk of the registry compares only and
// allocates nothing. [protected; arguments: FunctionStore, the function]
int store_command_function(lua_State *state) {
    auto &store = *static_cast<FunctionStore *>(lua_touserdata(state, 1));
    if(!get_lua_commands_table(state)) {
        return 0;
    }
    store.found_table = true;
    const std::string &name = store.command->name;
    // The bare name is compared only within the same plugin, so two plugins can both register
    // "spawn" as long as their full names differ. A record whose full_name is unset never matches
    // the second test.
    store.duplicate = std::any_of(commands.begin(), commands.end(), [&](const std::shared_ptr<Command> &command) {
        return (command->name == name && command->plugin == store.plugin) || command->full_name == *store.full_name;
    });
    if(store.duplicate) {
        return 0;
    }
    lua_pushlstring(state, name.data(), name.size());
    lua_pushvalue(state, 2);
    // Above the two arguments lie the table, the name and the function, so -3 is the commands
    // table. run_command_function looks the function up by the same unchanged name.
    lua_settable(state, -3);
    return 0;
}

// Carries one call into run_command_function and its outcome back. The outcome is an enum rather
// than a Lua error, so that LuaCommand::call can log and map each case after the Lua stack has
// been left.
struct CommandRun {
    enum Outcome { no_registry_table, not_found, failed, returned_nil, returned_false, succeeded };

    const std::string *name;
    std::size_t argument_count;
    const char **arguments;
    Outcome outcome = failed;
    std::string error;
};

// Calls the command's function with the table of its arguments. [protected; arguments: CommandRun]
int run_command_function(lua_State *state) {
    auto &run = *static_cast<CommandRun *>(lua_touserdata(state, 1));
    if(!get_lua_commands_table(state)) {
        run.outcome = CommandRun::no_registry_table;
        return 0;
    }
    lua_pushlstring(state, run.name->data(), run.name->size());
    lua_gettable(state, -2);
    // Drops the commands table from beneath the looked-up value, leaving just the function for the
    // call.
    lua_remove(state, -2);
    if(lua_isnil(state, -1)) {
        run.outcome = CommandRun::not_found;
        return 0;
    }
    // The size is only a hint and is an int, so a larger count is capped before the cast; the loop
    // still stores every argument.
    lua_createtable(state, static_cast<int>(std::min<std::size_t>(run.argument_count, INT_MAX)), 0);
    for(std::size_t i = 0; i < run.argument_count; i++) {
        lua_pushstring(state, run.arguments[i]);
        // C indexes from 0 and Lua from 1: the arguments "a" and "b" become entries 1 and 2 of one
        // table, which is the function's single parameter.
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    // This inner protected call catches errors of the command's function itself. Errors raised
    // around it, such as running out of memory while the table is built, end the outer protected
    // call instead.
    if(lua_pcall(state, 1, 1, 0) != LUA_OK) {
        // Copying the message may throw, and a C++ exception must not travel through Lua's frames.
        // If it does throw, the outcome is still failed, with an empty text.
        try {
            run.error = lua_error_text(state, -1);
        }
        catch(...) {
        }
        run.outcome = CommandRun::failed;
        return 0;
    }
    // Exactly one result was requested, so a function that returns nothing yields nil here. Only
    // nil and false count against the command: 0 and the empty string are true in Lua and succeed.
    if(lua_isnil(state, -1)) {
        run.outcome = CommandRun::returned_nil;
    }
    else if(lua_isboolean(state, -1) && !lua_toboolean(state, -1)) {
        run.outcome = CommandRun::returned_false;
    }
    else {
        run.outcome = CommandRun::succeeded;
    }
    return 0;
}

// Accepts real booleans only; nil or a number is refused instead of being judged by Lua's truth
// rules.
bool boolean_argument(lua_State *state, int index) {
    if(!lua_isboolean(state, index)) {
        raise_lua_error(state, "Argument %d of register_command must be a boolean.", index);
    }
    return lua_toboolean(state, index) != 0;
}

/// Vornelt.command.registerCommand(name, category, help, params, autosave, min_args, max_args,
/// can_call_from_console, is_public, function)
int lua_register_command(lua_State *state) {
    LuaPlugin &plugin = get_calling_lua_plugin(state);
    refuse_while_state_closes(state);
    check_argument_count(state, {10}, "Invalid number of arguments in function command.register_command.");
    std::size_t name_length = 0;
    std::size_t category_length = 0;
    std::size_t help_length = 0;
    std::size_t params_length = 0;
    // The pointers refer to Lua's own strings, which stay alive because the arguments keep their
    // stack slots. Until the last check has passed only plain values are held, since each check
    // may longjmp.
    const char *name = luaL_checklstring(state, 1, &name_length);
    const char *category = luaL_checklstring(state, 2, &category_length);
    const char *help = luaL_checklstring(state, 3, &help_length);
    // Nil is allowed for this argument alone; the null pointer keeps "no params" distinct from an
    // empty text.
    const char *params = lua_isnil(state, 4) ? nullptr : luaL_checklstring(state, 4, &params_length);
    const bool autosave = boolean_argument(state, 5);
    const lua_Integer min_args = luaL_checkinteger(state, 6);
    const lua_Integer max_args = luaL_checkinteger(state, 7);
    const bool can_call_from_console = boolean_argument(state, 8);
    const bool is_public = boolean_argument(state, 9);
    if(lua_type(state, 10) != LUA_TFUNCTION) {
        raise_lua_error(state, "Argument 10 of register_command must be a function.");
    }
    lua_pushvalue(state, 10);

    return raise_exceptions_as_lua_errors(state, [&] {
        std::optional<std::string> params_text;
        if(params != nullptr) {
            params_text.emplace(params, params_length);
        }
        LuaCommand command(std::string(name, name_length), std::string(category, category_length),
                           std::string(help, help_length), std::move(params_text), autosave,
                           static_cast<std::uint32_t>(min_args), static_cast<std::uint32_t>(max_args),
                           can_call_from_console, is_public);
        command.register_command(plugin);
        return 0;
    });
}

constexpr luaL_Reg command_functions[] = {{"registerCommand", lua_register_command}, {nullptr, nullptr}};

// get_lua_commands_table also runs inside protected Lua calls, so a failure to log is swallowed
// here rather than thrown across them.
void log_noexcept(Logger::LoggerStream &stream, const char *text) noexcept {
    try {
        stream.logger_stream_print_line(text);
    }
    catch(...) {
    }
}

} // namespace

void lua_set_command_table(lua_State *state) {
    lua_create_functions_table(state, "command", command_functions);
}

bool get_lua_commands_table(lua_State *state) {
    if(!lua_push_registry_table(state)) {
        log_noexcept(logger.error, "Could not find Lua registry table");
        return false;
    }
    // Any value other than a table is discarded and replaced by a new table. The new table is
    // duplicated first because lua_setfield pops its value, and -3 then reaches the registry table
    // below both copies.
    if(lua_getfield(state, -1, "commands") != LUA_TTABLE) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, -1);
        lua_setfield(state, -3, "commands");
    }
    // Removes the registry table from below, so the net effect is one pushed value.
    lua_remove(state, -2);
    return true;
}

LuaCommand::LuaCommand(std::string name, std::string category, std::string help, std::optional<std::string> params,
                       bool autosave, std::uint32_t min_args, std::uint32_t max_args, bool can_call_from_console,
                       bool is_public)
    : Command(std::move(name), std::move(category), std::move(help), std::move(params), autosave, min_args, max_args,
              can_call_from_console, is_public) {}

void LuaCommand::register_command(LuaPlugin &owner) {
    const std::string typed_name = full_command_name(&owner, name);
    FunctionStore store{this, &owner, &typed_name};
    std::string error;
    // Passes one argument, the function on top of the stack, and expects no results. The flags in
    // the store mean something only if this call succeeded, so its failure is handled first.
    if(!call_protected(owner.state(), store_command_function, &store, 1, 0, &error)) {
        throw std::runtime_error(error);
    }
    if(!store.found_table) {
        throw std::runtime_error("Could not find Lua commands table");
    }
    if(store.duplicate) {
        throw std::runtime_error("Command " + name + " already registered!");
    }
    // Owner and full name are set only after the function was stored, so a refused registration
    // leaves this record as it was. The list receives a copy, and the caller's object may then go
    // out of scope.
    plugin = &owner;
    full_name = typed_name;
    commands.push_back(std::make_shared<LuaCommand>(*this));
}

CommandResult LuaCommand::call(std::size_t arg_count, const char **arguments) const {
    // Both limits are inclusive and are tested before the state is touched: with min_args 1 and
    // max_args 2, three arguments are too many, none is too few, and one or two go on.
    if(arg_count > max_args) {
        return COMMAND_RESULT_TOO_MANY_ARGUMENTS;
    }
    if(arg_count < min_args) {
        return COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS;
    }
    // The cast gives null for an owner that is not a Lua plugin. That case, an unset owner and an
    // owner without a state all end as not found.
    auto *owner = plugin.has_value() ? dynamic_cast<LuaPlugin *>(*plugin) : nullptr;
    lua_State *state = owner != nullptr ? owner->state() : nullptr;
    if(state == nullptr) {
        return COMMAND_RESULT_NOT_FOUND;
    }
    const std::string typed_name = full_name.value_or(name);

    CommandRun run{&name, arg_count, arguments};
    bool called = false;
    {
        // The scope object covers just the Lua call; it is destroyed at the closing brace, before
        // any result is logged.
        PluginCallScope plugin_call;
        called = call_protected(state, run_command_function, &run, 0, 0, &run.error);
    }
    // Here the error came from outside the inner protected call, so run.outcome may still hold its
    // initial value and is not consulted.
    if(!called) {
        logger.debug.logger_stream_print_formatted("Lua command {} failed: {}", typed_name, run.error);
        return COMMAND_RESULT_ERROR;
    }
    switch(run.outcome) {
    case CommandRun::no_registry_table:
        return COMMAND_RESULT_NOT_FOUND;
    case CommandRun::not_found:
        logger.warning.logger_stream_print_formatted("Lua command {} not found", typed_name);
        return COMMAND_RESULT_ERROR;
    case CommandRun::failed:
        logger.debug.logger_stream_print_formatted("Lua command {} failed: {}", typed_name, run.error);
        return COMMAND_RESULT_ERROR;
    case CommandRun::returned_nil:
        logger.warning.logger_stream_print_formatted("Lua command {} returned nil", typed_name);
        return COMMAND_RESULT_ERROR;
    // An explicit false is the function's own report of failure and is not logged, whereas nil
    // gets a warning above.
    case CommandRun::returned_false:
        return COMMAND_RESULT_ERROR;
    case CommandRun::succeeded:
        break;
    }
    return COMMAND_RESULT_SUCCESS;
}

} // namespace Vornelt::Plugins
