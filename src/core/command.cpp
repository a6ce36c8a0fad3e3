// The command record, the registry and registration.
#include <vornelt/command.hpp>

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/plugins/dll_plugin.hpp>

#include "core/command_names.hpp"

namespace Vornelt {

// The registry, in order of registration. Entries are shared so that a running command can be held
// while the vector changes.
std::vector<std::shared_ptr<Command>> commands;

namespace {

std::string to_lower_ascii(std::string text) {
    for(char &c : text) {
        if(c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// `plugin` has three states: no value before an owner is set, null for the framework, otherwise
// the owning plugin. The value must be tested before it is read.
bool owned_by_framework(const Command &command) {
    return command.plugin.has_value() && *command.plugin == nullptr;
}

} // namespace

// Until registration sets the real owner, the command counts as the framework's, because `plugin`
// holds a null pointer rather than no value. `full_name` is not set here.
Command::Command(std::string name, std::string category, std::string help, std::optional<std::string> params,
                 CommandFunction function, bool autosave, std::uint32_t min_args, std::uint32_t max_args,
                 bool can_call_from_console, bool is_public)
    : name(to_lower_ascii(std::move(name))), plugin(nullptr), category(std::move(category)), help(std::move(help)),
      params(std::move(params)), function(function), autosave(autosave), min_args(min_args), max_args(max_args),
      can_call_from_console(can_call_from_console), is_public(is_public) {
    // The messages use `this->name` because the parameter of the same name has been moved from.
    if(max_args < min_args) {
        throw std::runtime_error("Command " + this->name +
                                 " has a minimum argument count greater than the maximum argument count");
    }
    if(function == nullptr) {
        throw std::runtime_error("Command " + this->name + " has a null function");
    }
}

Command::Command(std::string name, std::string category, std::string help, std::optional<std::string> params,
                 CommandFunction function, bool autosave, std::uint32_t arg_count, bool can_call_from_console,
                 bool is_public)
    : Command(std::move(name), std::move(category), std::move(help), std::move(params), function, autosave, arg_count,
              arg_count, can_call_from_console, is_public) {}

// Takes no function and, unlike the other constructors, neither lower-cases the name nor compares
// the two limits.
Command::Command(std::string name, std::string category, std::string help, std::optional<std::string> params,
                 bool autosave, std::uint32_t min_args, std::uint32_t max_args, bool can_call_from_console,
                 bool is_public)
    : name(std::move(name)), category(std::move(category)), help(std::move(help)), params(std::move(params)),
      autosave(autosave), min_args(min_args), max_args(max_args), can_call_from_console(can_call_from_console),
      is_public(is_public) {}

// Both limits are inclusive: with a minimum of 1 and a maximum of 2, three arguments are too many
// and none is not enough. The null check comes first, so a command without a function gives an
// error whatever the count. A function that returns false gives the same result, which also keeps
// its arguments from being autosaved.
CommandResult Command::call(std::size_t arg_count, const char **arguments) const {
    if(function == nullptr) {
        logger.debug.logger_stream_print_formatted("Command {} function has a null pointer", name);
        return COMMAND_RESULT_ERROR;
    }
    if(arg_count > max_args) {
        return COMMAND_RESULT_TOO_MANY_ARGUMENTS;
    }
    if(arg_count < min_args) {
        return COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS;
    }
    return function(static_cast<int>(arg_count), arguments) ? COMMAND_RESULT_SUCCESS : COMMAND_RESULT_ERROR;
}

// The pointers borrow from `arguments` and hold only during the call, so a function that keeps an
// argument must copy it. With no arguments the function gets a null array, and no null entry marks
// the end of a filled one: only the count tells.
CommandResult Command::call(const std::vector<std::string> &arguments) const {
    if(arguments.empty()) {
        return call(0, nullptr);
    }
    std::vector<const char *> pointers;
    pointers.reserve(arguments.size());
    for(const auto &argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return call(pointers.size(), pointers.data());
}

// Builds the name from the owner's present name instead of reading `full_name`, so it needs an
// owner but no registration.
std::string Command::get_full_name() const {
    if(!plugin.has_value()) {
        throw std::logic_error("Command " + name + " has no owner yet");
    }
    return full_command_name(*plugin, name);
}

// An owner "My Plugin" and a command "Reload" give "my_plugin_reload". Different pairs can meet in
// one full name: "a b" with "c" and "a" with "b_c" both give "a_b_c", which is why registration
// compares full names as well as names.
std::string full_command_name(const Plugins::Plugin *owner, const std::string &name) {
    std::string prefix = owner == nullptr ? "vornelt" : owner->name();
    std::replace(prefix.begin(), prefix.end(), ' ', '_');
    return to_lower_ascii(prefix + "_" + name);
}

void Command::register_command_impl(HMODULE module) {
    if(name.empty()) {
        throw std::runtime_error("Cannot register command with empty name");
    }
    // The registry keeps a copy of this very type; a subclass copied as a Command would lose its `call`.
    if(typeid(*this) != typeid(Command)) {
        throw std::logic_error("Command " + name + " must be registered through its own type");
    }
    // A null owner stands for the framework from here on, in the name and in the checks below.
    Plugins::Plugin *owner = Plugins::get_dll_plugin(module);
    const std::string typed_name = full_command_name(owner, name);

    // A plugin may not take a name that any command already has, nor a full name. The framework's own
    // commands are refused only for a name the framework already uses: plugins register theirs before
    // the framework is done, and the full names of the two owners normally differ.
    auto taken = commands.end();
    // The scan runs to its end before anything is erased, so a refused registration leaves the
    // registry as it was.
    for(auto registered = commands.begin(); registered != commands.end(); ++registered) {
        const bool same_name = (*registered)->name == name && (owner != nullptr || owned_by_framework(**registered));
        if(same_name || ((*registered)->full_name == typed_name && owner != nullptr)) {
            throw std::runtime_error("Command " + name + " already registered!");
        }
        if((*registered)->full_name == typed_name) {
            taken = registered;
        }
    }
    // A plugin that took one of the framework's full names first (a plugin named "Vornelt", say) loses
    // it: what the console types as vornelt_... is the framework's.
    if(taken != commands.end()) {
        // `lost` refers to the registry's own entry, so the message must be written before the
        // erase, which may destroy it.
        const Command &lost = **taken;
        logger.warning.logger_stream_print_formatted(
            "Plugin {} registered command {}, which is the framework's; the plugin's command is removed.",
            TextEncoding::log_safe_text((*lost.plugin)->name()), typed_name);
        commands.erase(taken);
    }

    // Both fields must be set before the copy is made, since commands are looked up by the copy's
    // `full_name`. Later changes to this object do not reach the registry.
    plugin = owner;
    full_name = typed_name;
    commands.push_back(std::make_shared<Command>(*this));
}

} // namespace Vornelt
